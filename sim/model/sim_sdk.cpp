// sim_sdk.cpp - start and shutdown, configuration changes, hotplug, listing and opening cameras.
#include "sim/model/sim_sdk.h"

#include <algorithm>
#include <cstdio>

#include <cstring>

#include "sim/frame/sim_immortal.h"
#include "sim/model/sim_settings.h"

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

KvxError_t Sdk::ListCameras(KvxCameraInfo* list, uint32_t listLength, uint32_t* numFound, uint32_t sizeofInfo) {
    return Locked([&](Registry& registry) -> KvxError_t {
        if (sizeofInfo != kKvxCameraInfoSize) return KvxErrorStructSize;
        if (numFound == nullptr) return KvxErrorBadParameter;
        const auto& cameras = registry.Cameras();
        if (list == nullptr) {
            *numFound = static_cast<uint32_t>(cameras.size());
            // A camera plugged in now shows up in the listing call that follows.
            AfterCountingCallLocked();
            return KvxErrorSuccess;
        }
        const size_t filled = std::min<size_t>(listLength, cameras.size());
        for (size_t i = 0; i < filled; ++i) cameras[i]->FillInfo(&list[i]);
        // A short list learns how many cameras there are now, so that the caller can count again.
        *numFound = static_cast<uint32_t>(cameras.size());
        return filled < cameras.size() ? KvxErrorMoreData : KvxErrorSuccess;
    });
}

KvxError_t Sdk::CameraInfo(const char* cameraId, KvxCameraInfo* info, uint32_t sizeofInfo) {
    return Locked([&](Registry& registry) -> KvxError_t {
        if (sizeofInfo != kKvxCameraInfoSize) return KvxErrorStructSize;
        if (cameraId == nullptr || info == nullptr) return KvxErrorBadParameter;
        Camera* found = registry.Find(cameraId);
        if (found == nullptr) return KvxErrorNotFound;
        found->FillInfo(info);
        return KvxErrorSuccess;
    });
}

KvxError_t Sdk::OpenCamera(const char* cameraId, KvxHandle_t* camera) {
    return Locked([&](Registry& registry) -> KvxError_t {
        if (cameraId == nullptr || camera == nullptr) return KvxErrorBadParameter;
        Camera* found = registry.Find(cameraId);
        if (found == nullptr) return KvxErrorNotFound;
        if (found->Definition().openStatus != KvxErrorSuccess) return found->Definition().openStatus;
        if (found->open) return KvxErrorInvalidAccess;
        found->open = true;
        // What was written to the camera in an earlier process, as a powered camera keeps it.
        if (!configuration_->settingsPath.empty()) {
            FeatureSet& features = found->Features(HandleKind::Camera);
            for (const auto& [feature, text] : LoadSettings(configuration_->settingsPath, found->Definition().id))
                features.SetText(feature.c_str(), text);
        }
        *camera = found->Handle(HandleKind::Camera);
        return KvxErrorSuccess;
    });
}

void Sdk::KeepLocked(Camera& camera, const char* name) {
    if (configuration_->settingsPath.empty() || name == nullptr) return;
    const FeatureSet& features = camera.Features(HandleKind::Camera);
    const Feature* feature = features.Find(name);
    if (feature == nullptr || feature->selector != Feature::kNotSelected) return;
    std::string text;
    if (features.ValueText(name, nullptr, &text) != KvxErrorSuccess) return;
    SaveSetting(configuration_->settingsPath, camera.Definition().id, name, text);
}

void Sdk::CommandRanLocked(Camera& camera, const char* name) {
    if (std::strcmp(name, "DeviceReset") != 0) return;
    camera.Reset();
    if (!configuration_->settingsPath.empty()) ForgetSettings(configuration_->settingsPath, camera.Definition().id);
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

void Sdk::Shutdown(const std::function<void(Camera&)>& closed, const std::function<void()>& ended) {
    ExitSafeLock life(lifecycle_);
    {
        ExitSafeLock lock(mutex_);
        if (startCount_ == 0 || --startCount_ > 0) return;
        if (registry_ != nullptr) {
            for (Camera* camera : registry_->Cameras()) {
                camera->Close();
                closed(*camera);
            }
        }
    }
    ended();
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
