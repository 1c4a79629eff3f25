// sim_sdk.cpp - start and shutdown, configuration changes, hotplug.
#include "sim/sim_sdk.h"

#include <cstdio>

#include "sim/sim_capture.h"
#include "sim/sim_immortal.h"
#include "sim/sim_worker.h"

namespace kvxsim {

Sdk& Sdk::Get() {
    static Sdk* const sdk = Immortal(new Sdk);
    return *sdk;
}

void Sdk::SyncLocked() {
    uint64_t generation = 0;
    std::shared_ptr<const kvxsim::Configuration> current = ConfigStore::Get().Current(&generation);
    if (registry_ != nullptr && generation == generation_) return;
    if (registry_ != nullptr) retired_.push_back(registry_);
    registry_ = new Registry(*current);
    configuration_ = std::move(current);
    generation_ = generation;
}

std::shared_ptr<const Configuration> Sdk::CurrentConfiguration() {
    ExitSafeLock lock(mutex_);
    SyncLocked();
    return configuration_;
}

std::string Sdk::Describe(const void* handle) {
    if (handle == nullptr) return "null";
    ExitSafeLock lock(mutex_);
    SyncLocked();
    return registry_->Describe(handle);
}

KvxError_t Sdk::Startup() {
    ExitSafeLock life(lifecycle_);
    bool first;
    {
        ExitSafeLock lock(mutex_);
        first = startCount_ == 0;
    }
    // A session that starts from zero reads its configuration again, as the real SDK would.
    if (first) ConfigStore::Get().Refresh();
    KvxError_t status;
    {
        ExitSafeLock lock(mutex_);
        SyncLocked();
        status = configuration_->startupStatus;
    }
    if (status != KvxErrorSuccess) return status;
    ExitSafeLock lock(mutex_);
    ++startCount_;
    return KvxErrorSuccess;
}

void Sdk::Shutdown() {
    ExitSafeLock life(lifecycle_);
    {
        ExitSafeLock lock(mutex_);
        if (startCount_ == 0 || --startCount_ > 0) return;
        if (registry_ != nullptr) {
            for (Camera* camera : registry_->Cameras()) {
                camera->Close();
                Capture::Get().ClosedLocked(*camera);
            }
        }
    }
    // Every camera's worker ends before the session does (each one joined, at most a few
    // seconds): no thread of the session is left to end while the process goes on or ends.
    Worker::StopAll();
}

int32_t Sdk::AddCameraAfterNextCount(const char* cameraJson) {
    if (cameraJson == nullptr) return -1;
    CameraDef def;
    try {
        def = ParseCamera(cameraJson);
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "KvxSim: camera refused: %s\n", error.what());
        return -1;
    }
    ExitSafeLock lock(mutex_);
    SyncLocked();
    if (registry_->Find(def.id.c_str()) != nullptr) return -1;
    for (const CameraDef& waiting : pending_) {
        if (waiting.id == def.id) return -1;
    }
    pending_.push_back(std::move(def));
    return 0;
}

void Sdk::AfterCountingCallLocked() {
    for (const CameraDef& def : pending_) {
        if (registry_->Find(def.id.c_str()) == nullptr) registry_->Add(def);
    }
    pending_.clear();
}

}  // namespace kvxsim
