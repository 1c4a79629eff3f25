// main.cpp - zikhost, the reference host: drives the adapter exactly as a machine-vision host
// application does, through GetVideoChannel and the descriptor's callbacks only, and says
// plainly what happened.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "tools/adapter_loader.h"
#include "tools/zikhost/commands.h"
#include "tools/zikhost/interrupt.h"
#include "tools/zikhost/run_failure.h"

namespace {

using namespace zikhost;

// Turns a command line into one call on a HostSession and the outcome into an exit code. main
// binds each option to a field of one Arguments object, so CLI11 fills and checks the values
// before any session exists. Run then opens the session and picks the command function by the
// chosen subcommand's name. For grab, stream and view, Completed first turns the mode, edge and
// region texts into typed settings. Failures travel as exceptions up to main, where the
// exception's type decides between exit codes 1 and 2.
const char* const kDescription =
    "zikhost - the reference host of the Korvex imaging adapter.\n"
    "It loads the adapter by path and uses it as a host application does. Exit codes: 0 success,\n"
    "1 the adapter (or the camera SDK) reported a failure, 2 bad usage, 130 a grab, stream or view\n"
    "ended by Ctrl-C.";

// CLI11 keeps references to these fields and writes through them during parse, so the object has
// to outlive the CLI::App; main declares it first. The trigger mode, edge and region exist once
// for grab, stream and view together, which works because a run takes exactly one subcommand.
struct Arguments {
    SessionSettings session;
    // For features, get, set and exec. The acquisition commands fill the channel inside their own
    // AcquisitionOptions instead.
    int32_t channel = 0;
    std::string feature;
    std::string value;
    GrabOptions grab;
    AcquisitionOptions stream;
    ViewOptions view;
    // Kept as the user typed it, so that CLI11 can check it against the allowed words and show it
    // as the default; ModeOf translates it later.
    std::string mode = "freerun";
    std::string edge = "rising";
    // Empty stands for the full frame.
    std::string roi;
};

const char* const kGrabDescription =
    "grab images from a channel into PNG files (Mono8 as 8-bit grey, Mono10 to Mono16 as 16-bit grey,\n"
    "colour as RGB), then print the summary that \"stream\" prints. Modes: manual (one start per image),\n"
    "freerun, hw-auto (one trigger edge per image), hw-semi (one edge starts the acquisition). In the\n"
    "hardware modes zikhost fires the trigger line itself when the SDK is the simulated one (through the\n"
    "simulator's control); with any other SDK it waits for edges on the camera's trigger input.";

const char* const kStreamDescription =
    "acquire frames from a channel without saving them, for --count frames or --seconds (else until\n"
    "Ctrl-C), with a status line every second; then a summary: frames, frames per second, MB/s, the\n"
    "time between frames from their timestamps, and the adapter's own counts of received, complete and\n"
    "incomplete frames from its log. Modes and options as for \"grab\".";

// "X,Y,W,H" with four whole numbers, offsets from 0, sizes from 1.
bool ParseRoi(const std::string& text, Roi& roi) {
    int32_t values[4];
    size_t begin = 0;
    for (int i = 0; i < 4; ++i) {
        // The fourth part takes the whole rest of the text, so a surplus comma ends up inside it
        // and fails the digit check: "1,2,3,4,5" leaves "4,5". An empty part, as in "1,,3,4" or
        // "1,2,3,", gives end == begin and is refused.
        const size_t end = i < 3 ? text.find(',', begin) : text.size();
        if (end == std::string::npos || end == begin) return false;
        const std::string part = text.substr(begin, end - begin);
        // Digits only, so signs and blanks are refused. Nine digits reach at most 999999999, which
        // fits an int32_t, so the stoi below cannot throw.
        if (part.find_first_not_of("0123456789") != std::string::npos || part.size() > 9) return false;
        values[i] = std::stoi(part);
        begin = end + 1;
    }
    // Assigned before the sizes are judged: "0,0,0,480" returns false although roi has been
    // filled, so the result decides whether roi may be used.
    roi = {values[0], values[1], values[2], values[3]};
    return roi.width > 0 && roi.height > 0;
}

// Any name not listed falls through to free run. The IsMember check on --mode lets only "freerun"
// get that far, so a mode added to that list needs its line here too, or it would silently run
// free.
GrabMode ModeOf(const std::string& name) {
    if (name == "manual") return GrabMode::kManual;
    if (name == "hw-auto") return GrabMode::kHardwareAuto;
    if (name == "hw-semi") return GrabMode::kHardwareSemiAuto;
    return GrabMode::kFreeRun;
}

// A validator that names the value and what is expected, in words.
CLI::Validator Expect(const std::string& what, std::function<bool(const std::string&)> accepts) {
    // CLI11 takes an empty string as acceptance and any other as the error text. With --count 0
    // the user reads: "0" is not a number of images from 1 to 1000000. Both captures are copies,
    // since the validator outlives this call.
    return CLI::Validator(
        [what, accepts](std::string& text) {
            return accepts(text) ? std::string() : "\"" + text + "\" is not " + what;
        },
        "", "");
}

// Both bounds are inclusive. The limit of 12 characters keeps stoll within long long, so it cannot
// throw; a minus sign fails the digit test, and leading zeros are accepted.
bool IsWholeNumber(const std::string& text, long long lowest, long long highest) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12) return false;
    const long long value = std::stoll(text);
    return value >= lowest && value <= highest;
}

bool IsSeconds(const std::string& text, bool zeroAllowed) {
    // strtod skips leading blanks by itself, so they are refused up front.
    if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good value.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The end test refuses trailing text such as "5s", ERANGE refuses "1e999", and isfinite
    // refuses "inf" and "nan", which strtod reads as numbers.
    return end && *end == '\0' && errno != ERANGE && std::isfinite(value) && (zeroAllowed ? value >= 0 : value > 0);
}

const CLI::Validator kChannel = Expect("a channel index: a whole number from 0, as \"zikhost list\" shows it",
                                       [](const std::string& t) { return IsWholeNumber(t, 0, kLastChannelAsked); });
const CLI::Validator kCount =
    Expect("a number of images from 1 to 1000000", [](const std::string& t) { return IsWholeNumber(t, 1, 1000000); });
const CLI::Validator kPositiveSeconds =
    Expect("a number of seconds above 0", [](const std::string& t) { return IsSeconds(t, false); });
const CLI::Validator kExposureSeconds = Expect("an exposure time in seconds (0 or more, e.g. 0.005)",
                                               [](const std::string& t) { return IsSeconds(t, true); });
// Only the first equals sign matters: "=5" is refused for its empty name, while "Name=" and
// "Name=a=b" pass.
const CLI::Validator kSetting = Expect("NAME=VALUE (a feature name, then its value)", [](const std::string& t) {
    const size_t equals = t.find('=');
    return equals != std::string::npos && equals > 0;
});

// A name without dashes makes this a positional argument, so the order in which a command adds its
// positionals is the order the user types them: channel, then feature name, then value.
void AddChannel(CLI::App* command, int32_t& channel) {
    command->add_option("CH", channel, "channel index, as \"zikhost list\" shows it")->required()->check(kChannel);
}

void AddFeature(CLI::App* command, Arguments& arguments) {
    command->add_option("NAME", arguments.feature, "feature name (case matters)")->required();
}

// The options grab and stream share.
void AddAcquisition(CLI::App* command, Arguments& arguments, AcquisitionOptions& options) {
    // The options go to two places: channel, exposure, timeout and settings straight into the
    // caller's AcquisitionOptions, but mode, edge and region into the shared Arguments as text,
    // until Completed merges them.
    AddChannel(command, options.channel);
    command->add_option("--mode", arguments.mode, "trigger mode")
        ->check(CLI::IsMember({"manual", "freerun", "hw-auto", "hw-semi"}))
        ->capture_default_str();
    command->add_option("--exposure", options.exposure, "exposure time in seconds (default: the channel's)")
        ->check(kExposureSeconds);
    // The check parses into a local Roi and drops it; only the text is kept, and Completed parses
    // it again. A malformed region therefore ends as a usage error before the adapter is touched.
    command->add_option("--roi", arguments.roi, "region of interest X,Y,W,H in pixels (default: the full frame)")
        ->check([](const std::string& text) {
            Roi roi;
            return ParseRoi(text, roi) ? std::string()
                                       : "\"" + text + "\" is not X,Y,W,H (whole numbers, W and H above 0)";
        });
    command->add_option("--edge", arguments.edge, "trigger edge of the hardware modes")
        ->check(CLI::IsMember({"rising", "falling"}))
        ->capture_default_str();
    command->add_option("--timeout", options.timeout, "seconds to wait for each image")
        ->check(kPositiveSeconds)
        ->capture_default_str();
    // Repeated --set options add up in the order given instead of replacing each other.
    command
        ->add_option(
            "--set", options.settings,
            "NAME=VALUE: write a feature after the setup, before the start (repeatable; checked as \"set\" checks)")
        ->check(kSetting)
        ->take_all()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void AddGrab(CLI::App& app, Arguments& arguments) {
    CLI::App* grab = app.add_subcommand("grab", kGrabDescription);
    AcquisitionOptions& options = arguments.grab.acquisition;
    // Has to come before --count is declared, because capture_default_str records the value the
    // field holds at that moment for the help text.
    options.count = 1;
    AddAcquisition(grab, arguments, options);
    grab->add_option("--count", options.count, "number of images")->check(kCount)->capture_default_str();
    grab->add_option("--out", arguments.grab.outDir, "folder for the PNG files")->capture_default_str();
}

void AddStream(CLI::App& app, Arguments& arguments) {
    CLI::App* stream = app.add_subcommand("stream", kStreamDescription);
    AcquisitionOptions& options = arguments.stream;
    AddAcquisition(stream, arguments, options);
    // No default is captured for either limit, as leaving both out means running until Ctrl-C.
    stream->add_option("--count", options.count, "stop after this many frames")->check(kCount);
    stream->add_option("--seconds", options.seconds, "stop after this many seconds")->check(kPositiveSeconds);
}

const char* const kViewDescription =
    "stream a channel and show it on a local web page: the live image, frames per second, MB/s, the\n"
    "time between frames, a histogram, the camera's features (writable ones editable, commands runnable),\n"
    "stop / start and a PNG snapshot. zikhost prints the page's address with a random token that every\n"
    "request must carry; it listens on 127.0.0.1 unless --listen says otherwise, and answers only requests\n"
    "that name that address. Ctrl-C (or --seconds) stops the acquisition and releases the channel.";

void AddView(CLI::App& app, Arguments& arguments) {
    CLI::App* view = app.add_subcommand("view", kViewDescription);
    // View offers no --count; only --seconds or Ctrl-C ends it.
    AcquisitionOptions& options = arguments.view.acquisition;
    AddAcquisition(view, arguments, options);
    view->add_option("--listen", arguments.view.listen, "ADDRESS:PORT to serve the page on (port 0: any free one)")
        ->capture_default_str();
    view->add_option("--out", arguments.view.outDir, "folder for the page's snapshots")->capture_default_str();
    view->add_option("--seconds", options.seconds, "end after this many seconds (default: at Ctrl-C)")
        ->check(kPositiveSeconds);
}

// Works on a copy, so the parsed Arguments stay as they were. Needed for every acquisition
// command: without it the mode, edge and region the user typed would never reach the options.
AcquisitionOptions Completed(AcquisitionOptions options, const Arguments& arguments) {
    options.mode = ModeOf(arguments.mode);
    options.risingEdge = arguments.edge == "rising";
    options.fullFrame = arguments.roi.empty();
    // The result can be ignored because the check on --roi has already accepted the same text.
    if (!options.fullFrame) ParseRoi(arguments.roi, options.roi);
    return options;
}

int Run(CLI::App& app, const Arguments& arguments) {
    // Built before the command is looked at, so every command goes through the session's
    // constructor, and what it throws reaches main's handlers. The session is destroyed after the
    // command has returned its exit code.
    HostSession session(arguments.session);
    // front() relies on main's require_subcommand(1): parse throws when no subcommand was given,
    // so the list is not empty here.
    const std::string command = app.get_subcommands().front()->get_name();
    if (command == "list") return ListChannels(session);
    if (command == "info") return ShowInfo(session);
    if (command == "features") return ListFeatures(session, arguments.channel);
    if (command == "get") return GetFeature(session, arguments.channel, arguments.feature);
    if (command == "set") return SetFeature(session, arguments.channel, arguments.feature, arguments.value);
    if (command == "exec") return ExecuteFeature(session, arguments.channel, arguments.feature);
    if (command == "grab") {
        GrabOptions grab = arguments.grab;
        grab.acquisition = Completed(grab.acquisition, arguments);
        return Grab(session, grab);
    }
    if (command == "stream") return Stream(session, Completed(arguments.stream, arguments));
    if (command == "view") {
        ViewOptions view = arguments.view;
        view.acquisition = Completed(view.acquisition, arguments);
        return View(session, view);
    }
    // Reached only when a subcommand is declared in main but has no branch above.
    throw UsageError("unknown command " + command);
}

// Writes to stderr, which keeps messages out of redirected results, and hands the code back so
// that a handler can report and return in one statement.
int Fail(int code, const std::string& text) {
    std::fprintf(stderr, "zikhost: %s\n", text.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    // Set before the options are declared, so that --help shows this path as the default and it
    // stays in force when --adapter is absent.
    arguments.session.adapterPath = AdapterLibrary::DefaultPath();

    CLI::App app(kDescription, "zikhost");
    // Subcommands inherit this setting when they are created, so it must precede the
    // add_subcommand calls. It lets the general options follow the command, as in "zikhost list
    // -v".
    app.fallthrough();
    app.require_subcommand(1);
    app.add_option("--adapter", arguments.session.adapterPath, "the adapter library to load")->capture_default_str();
    app.add_option("--sdk-home", arguments.session.sdkHomeOption,
                   "the camera SDK's installation folder (default: KORVEX_HOME, else the simulated SDK of this build)");
    app.add_flag("-v,--verbose", arguments.session.verbose,
                 "say which adapter and camera SDK are used, and whether this run wrote the adapter's log");

    app.add_subcommand("list", "list every channel the adapter hands out");
    app.add_subcommand("info", "the adapter, camera SDK and transform library versions, and the log file in use");
    AddChannel(app.add_subcommand("features", "list the features of a channel's camera with type, access and value"),
               arguments.channel);
    CLI::App* get = app.add_subcommand("get", "print a feature's value");
    AddChannel(get, arguments.channel);
    AddFeature(get, arguments);
    CLI::App* set = app.add_subcommand(
        "set", "write a feature's value, checked by the feature's type first, then print what the camera took");
    AddChannel(set, arguments.channel);
    AddFeature(set, arguments);
    set->add_option("VALUE", arguments.value, "the new value as text")->required();
    CLI::App* exec = app.add_subcommand("exec", "run a command feature");
    AddChannel(exec, arguments.channel);
    AddFeature(exec, arguments);
    AddGrab(app, arguments);
    AddStream(app, arguments);
    AddView(app, arguments);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a ParseError, so its handler has to stand first or --help would
        // end with exit code 2. After a subcommand, help() gives that subcommand's text.
        std::printf("%s", app.help().c_str());
        return kExitSuccess;
    } catch (const CLI::ParseError& error) {
        // A word that names no command leaves CLI11 saying only that a command is required.
        const std::vector<std::string> unparsed = app.remaining();
        // For "zikhost lst" no subcommand was recognised and "lst" is left over, so the message
        // names it. Once a command was recognised, CLI11's own text is kept, for instance a
        // validator's.
        const std::string what = app.get_subcommands().empty() && !unparsed.empty()
                                     ? "unknown command \"" + unparsed.front() + "\""
                                     : std::string(error.what());
        return Fail(kExitUsage, what + " (zikhost --help shows the usage)");
    }

    try {
        // UsageError and AdapterFailure are both runtime_errors, so their handlers must come
        // before the one for std::exception, which would otherwise take them and report each as
        // unexpected with exit code 1.
        return Run(app, arguments);
    } catch (const UsageError& error) {
        return Fail(kExitUsage, error.what());
    } catch (const AdapterFailure& error) {
        return Fail(kExitAdapterFailure, error.what());
    } catch (const std::exception& error) {
        return Fail(kExitAdapterFailure, std::string("unexpected failure: ") + error.what());
    }
}
