// adapter_loader.cpp - the host side of loading the adapter.
#include "tools/adapter_loader.h"
#include "platform/support/support.h"

#include <filesystem>

// Loads a library by path, looks up its one export and forwards calls through the stored pointer.
// A failed load or lookup leaves that pointer null and a reason in failure_, so Loaded() must be
// true before GetVideoChannel, which calls through the pointer unchecked. A module without the
// export stays loaded until Unload or the destructor frees it.
AdapterLibrary::AdapterLibrary(const std::string& path) {
    module_ = platform::LoadLibraryPlain(path.c_str());
    if (!module_) {
        failure_ = platform::LastLoadFailure();
        if (failure_.empty()) failure_ = "the system loader refused it";
        return;
    }
    getVideoChannel_ = ExportedFunction<GetVideoChannel_t>(module_, "GetVideoChannel");
    if (!getVideoChannel_) failure_ = "it does not export GetVideoChannel";
}

AdapterLibrary::~AdapterLibrary() { Unload(); }

int32_t AdapterLibrary::GetVideoChannel(char* errorText, int32_t channelID, VideoChannelDescriptor* descriptor) const {
    return getVideoChannel_(errorText, channelID, descriptor);
}

void AdapterLibrary::Unload() {
    if (module_) platform::FreeLibraryModule(module_);
    // Clearing both members makes a repeated call harmless, such as the destructor's after an
    // explicit Unload.
    module_ = nullptr;
    getVideoChannel_ = nullptr;
}

std::string AdapterLibrary::DefaultPath() {
    return (std::filesystem::path(platform::ExecutableDirectory()) / VELMIRA_ADAPTER_FILE).string();
}

std::string AdapterLibrary::LogPath() {
    std::string documents;
    if (platform::CommonDocumentsFolder(documents) < 0) return std::string();
    return (std::filesystem::path(documents) / "Quellin Imaging" / "AdapterKorvex" / "VelmiraAdapterKorvex.log")
        .string();
}
