// adapter_loader.h - loading the adapter library the way a host does: by path, one export.
#pragma once

#include <cstring>
#include <string>

#include "host/video_channel_descriptor.h"
#include "platform/platform.h"

class AdapterLibrary {
public:
    // Loads the library at `path`; Loaded() tells whether it and its export were found.
    explicit AdapterLibrary(const std::string& path);
    ~AdapterLibrary();
    AdapterLibrary(const AdapterLibrary&) = delete;
    AdapterLibrary& operator=(const AdapterLibrary&) = delete;

    bool Loaded() const { return getVideoChannel_ != nullptr; }
    // Why it is not loaded: the system loader's reason, or the missing export; empty when loaded.
    const std::string& Failure() const { return failure_; }
    int32_t GetVideoChannel(char* errorText, int32_t channelID, VideoChannelDescriptor* descriptor) const;
    // Unloads now; the adapter's exit handler runs inside this call.
    void Unload();

    // The adapter's file name in the build's bin folder, beside the programs.
    static std::string DefaultPath();
    // Where the adapter writes its log when the log is on; empty when the documents folder
    // is not available.
    static std::string LogPath();

private:
    platform::ModuleHandle module_ = nullptr;
    GetVideoChannel_t getVideoChannel_ = nullptr;
    std::string failure_;
};

// The function a loaded module exports under `name`, as the pointer type `Function`; null when
// the module has no such export.
template <typename Function>
Function ExportedFunction(platform::ModuleHandle module, const char* name) {
    Function function = nullptr;
    void* address = platform::FindSymbol(module, name);
    // A plain address becomes a function pointer by copy: there is no cast between the two.
    std::memcpy(&function, &address, sizeof address);
    return function;
}
