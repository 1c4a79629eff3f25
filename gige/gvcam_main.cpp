// gvcam: simulated GigE Vision cameras, one per address, until SIGINT or SIGTERM. Run it only
// inside a network namespace that holds nothing but loopback (see gige/README.md).
#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gige/camera.h"
#include "gige/pixels.h"

namespace {

// The pixel format names are printed from PixelFormats() between two fixed texts, so the help
// lists what FindPixelFormat accepts. Both texts are format strings: a percent sign added to them
// must be doubled.
void Usage(FILE* to) {
    (void)std::fprintf(to,
                       "Usage: gvcam [OPTION]...\n"
                       "Simulated GigE Vision cameras (GVCP on UDP 3956, GVSP to the host the stream channel names),\n"
                       "one per --address, until SIGINT or SIGTERM. Run it only in a network namespace that holds\n"
                       "nothing but loopback.\n\n"
                       "  --address A          IPv4 address of a camera (repeatable: one camera per address;\n"
                       "                       an interface must hold it); default 127.0.0.1\n"
                       "  --width W            image width and sensor width in pixels (default 640)\n"
                       "  --height H           image height and sensor height in pixels (default 480)\n"
                       "  --pixel-format NAME  one of:");
    for (const gvcam::PixelFormat& format : gvcam::PixelFormats()) {
        (void)std::fprintf(to, " %s", format.name);
    }
    (void)std::fprintf(
        to,
        "\n                       (default Mono8)\n"
        "  --rate FPS           frames per second while acquiring without a trigger (default 30)\n"
        "  --packet-size BYTES  stream packet size, IP and UDP headers included (default 1500)\n"
        "  --loss PERCENT       stream packets dropped at random before they are sent (default 0;\n"
        "                       resent packets only by --resend-loss)\n"
        "  --loss-burst N       the lost packets come in runs of N consecutive ones, about the --loss\n"
        "                       share of all in all (default 1: each loss on its own)\n"
        "  --resend-loss PERCENT  resent packets dropped at random (default 0)\n"
        "  --reorder PERCENT    packets sent after the packet that follows them (default 0)\n"
        "  --seed N             seed of the loss, the resend loss and the reordering, so that a run\n"
        "                       repeats (default 1)\n"
        "  --no-resend          no packet resend: the capability is not offered, requests go unanswered\n"
        "  --vanish-after S     S seconds after the first AcquisitionStart the cameras vanish: they answer\n"
        "                       no GVCP command and stream nothing, as unplugged ones (their controller's\n"
        "                       heartbeat lapses, so they let it go)\n"
        "  --vanish-for S       and come back after S seconds (default 0)\n"
        "  --help               this text\n\n"
        "SIGUSR1 makes every camera vanish as --vanish-after does, SIGUSR2 brings them back.\n"
        "Each camera prints one line \"gvcam: <serial> at <address>\" once it answers.\n");
}

// Accepts `text` only if all of it is one number within `low` and `high`, both included. An empty
// text fails because strtod consumes nothing, 30fps fails on the leftover letters, and NaN fails
// both comparisons. `out` is written even on failure, so a caller must look at the result first.
bool Number(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= low && out <= high;
}

}  // namespace

int main(int argc, char** argv) {
    gvcam::CameraOptions options;
    // The pointer leads into the static table of PixelFormats(), so it stays valid for as long as
    // the cameras run and can be shared by them.
    options.pixel_format = gvcam::FindPixelFormat("Mono8");
    std::vector<uint32_t> addresses;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            Usage(stdout);
            return 0;
        }
        // Options without a value must be handled above the next check, which takes the following
        // argument as the value of whatever option is left.
        if (option == "--no-resend") {
            options.resend = false;
            continue;
        }
        // Reached by a known option at the end of the line and by an unknown one there, hence the
        // wording of the message. Usage errors exit with 2, a camera that cannot start with 1.
        if (i + 1 >= argc) {
            (void)std::fprintf(stderr, "gvcam: %s: unknown option or missing value (see --help)\n", option.c_str());
            return 2;
        }
        // The next argument is taken as it is, even if it begins with a dash: --vanish-after -1 is
        // read as the value -1 and then refused by its range. Never vanishing, the default, is
        // therefore had by leaving the option out.
        const char* value = argv[++i];
        double number = 0;
        bool valid = true;
        if (option == "--address") {
            in_addr address{};
            valid = inet_pton(AF_INET, value, &address) == 1;
            addresses.push_back(ntohl(address.s_addr));
        } else if (option == "--width" || option == "--height") {
            // Fractions pass the range check and are cut off afterwards, so 640.7 gives 640. The
            // lower bound of 1 keeps an image from being empty.
            valid = Number(value, 1, 16384, number);
            (option == "--width" ? options.width : options.height) = static_cast<uint32_t>(number);
        } else if (option == "--pixel-format") {
            options.pixel_format = gvcam::FindPixelFormat(value);
            // An unknown name gives null, which is refused here, so no camera is made with a null
            // format from the command line. Names must match exactly, capitals included.
            valid = options.pixel_format != nullptr;
        } else if (option == "--rate") {
            valid = Number(value, 0.1, 10000, options.rate);
        } else if (option == "--packet-size") {
            valid = Number(value, 576, 65000, number);
            options.packet_size = static_cast<uint32_t>(number);
        } else if (option == "--loss") {
            valid = Number(value, 0, 100, options.loss_percent);
        } else if (option == "--loss-burst") {
            valid = Number(value, 1, 1e6, number);
            options.loss_burst = static_cast<uint32_t>(number);
        } else if (option == "--resend-loss") {
            valid = Number(value, 0, 100, options.resend_loss_percent);
        } else if (option == "--reorder") {
            valid = Number(value, 0, 100, options.reorder_percent);
        } else if (option == "--vanish-after") {
            valid = Number(value, 0, 1e6, options.vanish_after);
        } else if (option == "--vanish-for") {
            valid = Number(value, 0, 1e6, options.vanish_for);
        } else if (option == "--seed") {
            // The upper bound is below 2 to the power of 64, about 1.8e19, so an accepted seed
            // fits the 64-bit field.
            valid = Number(value, 0, 1e18, number);
            options.seed = static_cast<uint64_t>(number);
        } else {
            (void)std::fprintf(stderr, "gvcam: %s: unknown option (see --help)\n", option.c_str());
            return 2;
        }
        if (!valid) {
            (void)std::fprintf(stderr, "gvcam: %s %s: not a valid value (see --help)\n", option.c_str(), value);
            return 2;
        }
    }
    if (addresses.empty()) {
        // INADDR_LOOPBACK is already in host order, so unlike a parsed address it needs no ntohl.
        addresses.push_back(INADDR_LOOPBACK);
    }

    // The signals that end the run, and those that make the cameras vanish and come back, are
    // taken by this thread alone, before any camera's threads start (they inherit the mask).
    sigset_t taken;
    sigemptyset(&taken);
    for (const int taken_signal : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) {
        sigaddset(&taken, taken_signal);
    }
    // Blocking also holds back a signal that arrives while the cameras are still starting: it
    // stays pending until sigwait below takes it, so an early SIGTERM ends the run in the ordinary
    // way. Moved after the first Start, it would leave that camera's threads open to the default
    // action, which kills the process.
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);

    std::vector<std::unique_ptr<gvcam::Camera>> cameras;
    for (const uint32_t address : addresses) {
        // The cameras share every other option, the seed included, so they differ by address
        // alone.
        options.address = address;
        cameras.push_back(std::make_unique<gvcam::Camera>(options));
        std::string error;
        in_addr text_address{htonl(address)};
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &text_address, text, sizeof text);
        // Returning on failure destroys the vector and with it the cameras already started, so
        // either all of them run or none does. The ready line is printed only after success and
        // flushed at once, since output to a pipe is otherwise held in a buffer and a waiting
        // script would not see it.
        if (!cameras.back()->Start(error)) {
            (void)std::fprintf(stderr, "gvcam: camera at %s: %s\n", text, error.c_str());
            return 1;
        }
        (void)std::printf("gvcam: %s at %s\n", cameras.back()->Serial().c_str(), text);
        (void)std::fflush(stdout);
    }
    int signal_number = 0;
    // Each pass handles one signal and applies it to all cameras. SIGINT, SIGTERM or an error from
    // sigwait ends the loop. Equal signals do not queue: two SIGUSR1 sent before the first is
    // taken may count as one, so a sender should not rely on their number.
    while (sigwait(&taken, &signal_number) == 0 && (signal_number == SIGUSR1 || signal_number == SIGUSR2)) {
        for (auto& camera : cameras) {
            if (signal_number == SIGUSR1) {
                camera->Vanish();
            } else {
                camera->Reappear();
            }
        }
    }
    // Stops the cameras one after another while the vector still owns them; they are destroyed
    // when main returns.
    for (auto& camera : cameras) {
        camera->Stop();
    }
    return 0;
}
