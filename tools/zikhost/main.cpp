// main.cpp - zikhost, the reference host: drives the adapter exactly as a machine-vision host
// application does, through GetVideoChannel and the descriptor's callbacks only, and says
// plainly what happened.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/adapter_loader.h"
#include "tools/zikhost/commands.h"
#include "tools/zikhost/run_failure.h"

namespace {

using namespace zikhost;

const char* const kDescription =
    "zikhost - the reference host of the Korvex imaging adapter.\n"
    "It loads the adapter by path and uses it as a host application does. Exit codes: 0 success,\n"
    "1 the adapter (or the camera SDK) reported a failure, 2 bad usage.";

struct Arguments {
    SessionSettings session;
    int32_t channel = 0;
    std::string feature;
    std::string value;
    GrabOptions grab;
    std::string mode = "freerun";
    std::string edge = "rising";
    std::string roi;
};

const char* const kGrabDescription =
    "grab images from a channel into PNG files (Mono8 as 8-bit grey, Mono10 to Mono16 as 16-bit grey,\n"
    "colour as RGB). Modes: manual (one start per image), freerun, hw-auto (one trigger edge per image),\n"
    "hw-semi (one edge starts the acquisition). In the hardware modes zikhost fires the trigger line\n"
    "itself when the SDK is the simulated one (through the simulator's control); with any other SDK it\n"
    "waits for edges on the camera's trigger input.";

// "X,Y,W,H" with four whole numbers, offsets from 0, sizes from 1.
bool ParseRoi(const std::string& text, Roi& roi) {
    int32_t values[4];
    size_t begin = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t end = i < 3 ? text.find(',', begin) : text.size();
        if (end == std::string::npos || end == begin) return false;
        const std::string part = text.substr(begin, end - begin);
        if (part.find_first_not_of("0123456789") != std::string::npos || part.size() > 9) return false;
        values[i] = std::stoi(part);
        begin = end + 1;
    }
    roi = {values[0], values[1], values[2], values[3]};
    return roi.width > 0 && roi.height > 0;
}

GrabMode ModeOf(const std::string& name) {
    if (name == "manual") return GrabMode::kManual;
    if (name == "hw-auto") return GrabMode::kHardwareAuto;
    if (name == "hw-semi") return GrabMode::kHardwareSemiAuto;
    return GrabMode::kFreeRun;
}

void AddGrab(CLI::App& app, Arguments& arguments) {
    CLI::App* grab = app.add_subcommand("grab", kGrabDescription);
    GrabOptions& options = arguments.grab;
    grab->add_option("CH", options.channel, "channel index, as \"zikhost list\" shows it")
        ->required()
        ->check(CLI::Range(0, kLastChannelAsked));
    grab->add_option("--count", options.count, "number of images")->check(CLI::Range(1, 1000000))->capture_default_str();
    grab->add_option("--mode", arguments.mode, "trigger mode")
        ->check(CLI::IsMember({"manual", "freerun", "hw-auto", "hw-semi"}))
        ->capture_default_str();
    grab->add_option("--exposure", options.exposure, "exposure time in seconds (default: the channel's)")
        ->check(CLI::NonNegativeNumber);
    grab->add_option("--roi", arguments.roi, "region of interest X,Y,W,H in pixels (default: the full frame)")
        ->check([](const std::string& text) {
            Roi roi;
            return ParseRoi(text, roi) ? std::string() : "\"" + text + "\" is not X,Y,W,H (whole numbers, W and H above 0)";
        });
    grab->add_option("--edge", arguments.edge, "trigger edge of the hardware modes")
        ->check(CLI::IsMember({"rising", "falling"}))
        ->capture_default_str();
    grab->add_option("--out", options.outDir, "folder for the PNG files")->capture_default_str();
    grab->add_option("--timeout", options.timeout, "seconds to wait for each image")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
}

GrabOptions GrabOptionsOf(const Arguments& arguments) {
    GrabOptions options = arguments.grab;
    options.mode = ModeOf(arguments.mode);
    options.risingEdge = arguments.edge == "rising";
    options.fullFrame = arguments.roi.empty();
    if (!options.fullFrame) ParseRoi(arguments.roi, options.roi);
    return options;
}

void AddChannel(CLI::App* command, Arguments& arguments) {
    command->add_option("CH", arguments.channel, "channel index, as \"zikhost list\" shows it")
        ->required()
        ->check(CLI::Range(0, kLastChannelAsked));
}

void AddFeature(CLI::App* command, Arguments& arguments) {
    command->add_option("NAME", arguments.feature, "feature name (case matters)")->required();
}

int Run(CLI::App& app, const Arguments& arguments) {
    HostSession session(arguments.session);
    const std::string command = app.get_subcommands().front()->get_name();
    if (command == "list") return ListChannels(session);
    if (command == "features") return ListFeatures(session, arguments.channel);
    if (command == "get") return GetFeature(session, arguments.channel, arguments.feature);
    if (command == "set") return SetFeature(session, arguments.channel, arguments.feature, arguments.value);
    if (command == "exec") return ExecuteFeature(session, arguments.channel, arguments.feature);
    if (command == "grab") return Grab(session, GrabOptionsOf(arguments));
    throw UsageError("unknown command " + command);
}

int Fail(int code, const std::string& text) {
    std::fprintf(stderr, "zikhost: %s\n", text.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    arguments.session.adapterPath = AdapterLibrary::DefaultPath();

    CLI::App app(kDescription, "zikhost");
    app.fallthrough();
    app.require_subcommand(1);
    app.add_option("--adapter", arguments.session.adapterPath, "the adapter library to load")
        ->capture_default_str();
    app.add_option("--sdk-home", arguments.session.sdkHomeOption,
                   "the camera SDK's installation folder (default: KORVEX_HOME, else the simulated SDK of this build)");
    app.add_flag("-v,--verbose", arguments.session.verbose, "print the adapter, the SDK home and the log file used");

    app.add_subcommand("list", "list every channel the adapter hands out");
    AddChannel(app.add_subcommand("features", "list the features of a channel's camera with type, access and value"),
               arguments);
    CLI::App* get = app.add_subcommand("get", "print a feature's value");
    AddChannel(get, arguments);
    AddFeature(get, arguments);
    CLI::App* set = app.add_subcommand("set", "write a feature's value, then print it as the camera took it");
    AddChannel(set, arguments);
    AddFeature(set, arguments);
    set->add_option("VALUE", arguments.value, "the new value as text")->required();
    CLI::App* exec = app.add_subcommand("exec", "run a command feature");
    AddChannel(exec, arguments);
    AddFeature(exec, arguments);
    AddGrab(app, arguments);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", app.help().c_str());
        return kExitSuccess;
    } catch (const CLI::ParseError& error) {
        // A word that names no command leaves CLI11 saying only that a command is required.
        const std::vector<std::string> unparsed = app.remaining();
        const std::string what = app.get_subcommands().empty() && !unparsed.empty()
                                     ? "unknown command \"" + unparsed.front() + "\""
                                     : std::string(error.what());
        return Fail(kExitUsage, what + " (zikhost --help shows the usage)");
    }

    try {
        return Run(app, arguments);
    } catch (const UsageError& error) {
        return Fail(kExitUsage, error.what());
    } catch (const AdapterFailure& error) {
        return Fail(kExitAdapterFailure, error.what());
    } catch (const std::exception& error) {
        return Fail(kExitAdapterFailure, std::string("unexpected failure: ") + error.what());
    }
}
