// transform_entry_frame.cpp - the simulator's frame around the transform library's entry points.
//
// The library in the simulator's home is the real one; around each call the simulator adds what it
// adds to its camera library: injected faults, the journal, and the version of its configuration.
#include "transform/entry_frame.h"

#include "sim/frame/sim_call.h"
#include "sim/frame/sim_config.h"

namespace kvxtransform {
namespace {

class JournalArguments final : public ArgumentWriter {
public:
    explicit JournalArguments(kvxsim::Args& args) : args_(args) {}
    void Text(const char* text, size_t maxLength) override { args_.Text(text, maxLength); }
    void Int(int64_t value) override { args_.Int(value); }
    void UInt(uint64_t value) override { args_.UInt(value); }
    void Double(double value) override { args_.Double(value); }
    void Pointer(const void* pointer) override { args_.Pointer(pointer); }

private:
    kvxsim::Args& args_;
};

}  // namespace

KvxError_t RunEntry(const char* name, const EntryCall& call) noexcept {
    return kvxsim::Guarded(
        name, nullptr,
        [&](kvxsim::Args& args) {
            JournalArguments arguments(args);
            call.Describe(arguments);
        },
        [&] { return call.Run(); });
}

uint32_t AnsweredVersion() { return kvxsim::ConfigStore::Get().Current()->imageTransformVersion; }

namespace {
// The version comes from the same configuration as the cameras'; a file that is not used is
// the camera library's to note.
[[maybe_unused]] const bool kConfigurationNotesLeft = (kvxsim::LeaveConfigurationNotesToTheCameraLibrary(), true);
}  // namespace

}  // namespace kvxtransform
