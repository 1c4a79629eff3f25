// grab_command.cpp - "zikhost grab": images from one channel into PNG files.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/zikhost/acquisition/acquisition_run.h"
#include "tools/zikhost/commands/commands.h"
#include "tools/zikhost/host/paths.h"
#include "tools/zikhost/host/run_failure.h"
#include "tools/zikhost/image/host_image.h"
#include "tools/zikhost/image/png_file.h"

namespace zikhost {

namespace {

// Saves the images of an acquisition as PNG files named by channel and number: image 7 of channel
// 2 becomes channel2-0007.png, and numbers above 9999 simply grow longer. Grab proves the folder
// usable before it starts, then hands RunAcquisition three hooks that share the first path, the
// last path and the time spent. The hooks hold these by reference, so they are valid only while
// Grab is running.
std::string ImagePath(const GrabOptions& options, int64_t number) {
    char name[64];
    std::snprintf(name, sizeof name, "channel%d-%04lld.png", options.acquisition.channel,
                  static_cast<long long>(number));
    return ShownPath(std::filesystem::path(options.outDir) / name);
}

}  // namespace

void RequireUsableFolder(const std::string& folder) {
    const std::string shown = ShownPath(folder);
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    // create_directories may report no error although the path is something other than a folder,
    // so the kind is checked separately and turned into an error of its own.
    if (!failed && !std::filesystem::is_directory(folder, failed))
        failed = std::make_error_code(std::errc::not_a_directory);
    if (failed) throw UsageError("--out " + shown + " cannot be made a folder for the images: " + failed.message());
    // A file of its own proves that images can be written there.
    const std::string probe = (std::filesystem::path(folder) / ".zikhost-probe").string();
    errno = 0;
    FILE* file = std::fopen(probe.c_str(), "wb");
    // errno is copied straight after fopen, before the string work of the message can change it.
    const int openError = errno;
    if (!file) throw UsageError("--out " + shown + " takes no files: " + std::generic_category().message(openError));
    // The probe is closed before it is removed, since Windows does not delete a file that is still
    // open this way.
    std::fclose(file);
    std::filesystem::remove(probe, failed);
}

int Grab(HostSession& session, const GrabOptions& options) {
    RequireUsableFolder(options.outDir);
    std::string first, last;
    Clock::duration writing{};
    RunHooks hooks;
    hooks.onImage = [&](const HostFrame& frame, int64_t number) {
        // The measured time covers the conversion to PNG pixels as well as the writing of the
        // file.
        const Clock::time_point began = Clock::now();
        const ImageAttributes& a = frame.attributes;
        const std::string path = ImagePath(options, number);
        if (!WritePng(path, ToPngPixels(a.imageType, a.width, a.height, frame.buffer.data())))
            throw AdapterFailure("cannot write " + path);
        writing += Clock::now() - began;
        // An empty first means that no image has been written; the two hooks below rely on it to
        // stay silent.
        if (first.empty()) first = path;
        last = path;
    };
    hooks.summaryNote = [&] {
        if (first.empty()) return std::string();
        char note[96];
        std::snprintf(note, sizeof note, "writing the PNG files took %.3f s of it",
                      std::chrono::duration<double>(writing).count());
        return std::string(note);
    };
    hooks.afterSummary = [&] {
        if (first.empty()) return;
        // One image prints its path alone; several print the first and the last with dots between
        // them.
        std::printf("written: %s%s%s\n", first.c_str(), last != first ? " ... " : "",
                    last != first ? last.c_str() : "");
    };
    return RunAcquisition(session, options.acquisition, hooks);
}

}  // namespace zikhost
