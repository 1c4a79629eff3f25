// main.cpp - zikhost, the reference host: drives the adapter exactly as a machine-vision host
// application does, through GetVideoChannel and the descriptor's callbacks only, and says
// plainly what happened.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "tools/adapter_loader.h"
#include "tools/zikhost/commands/command_line.h"
#include "tools/zikhost/commands/commands.h"
#include "tools/zikhost/host/interrupt.h"
#include "tools/zikhost/host/run_failure.h"

namespace {

using namespace zikhost;

// Parses the command line, runs the one command it names and turns the outcome into an exit code.
// Each command is a row of kCommands; main registers every row with CLI11, which fills one shared
// Arguments object, then finds the row of the chosen subcommand and passes it to Run. Run makes
// the session and calls the row's function. Failures travel as exceptions up to main, where each
// kind is printed to stderr and given its code.
const char* const kDescription =
    "zikhost - the reference host of the Korvex imaging adapter.\n"
    "It loads the adapter by path and uses it as a host application does. Exit codes: 0 success,\n"
    "1 the adapter (or the camera SDK) reported a failure, 2 bad usage, 130 a grab, stream or view\n"
    "ended by Ctrl-C.";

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

const char* const kViewDescription =
    "stream a channel and show it on a local web page: the live image, frames per second, MB/s, the\n"
    "time between frames, a histogram, the camera's features (writable ones editable, commands runnable),\n"
    "stop / start and a PNG snapshot. zikhost prints the page's address with a random token that every\n"
    "request must carry; it listens on 127.0.0.1 unless --listen says otherwise, and answers only requests\n"
    "that name that address. Ctrl-C (or --seconds) stops the acquisition and releases the channel.";

// Every command once: its name, its line in the help, its options, and what it does.
struct Command {
    const char* name;
    const char* description;
    // Plain function pointers suffice because the lambdas in the table capture nothing; all they
    // need comes in through the parameters.
    void (*addOptions)(CLI::App& command, Arguments& arguments);
    int (*run)(HostSession& session, const Arguments& arguments);
};

// Rows are registered in this order, and main keeps pointers to them, which stay valid because the
// table has static storage. A new command needs only a row here, with its options and its
// function.
const Command kCommands[] = {
    {"list", "list every channel the adapter hands out", AddNothing,
     [](HostSession& session, const Arguments&) { return ListChannels(session); }},
    {"info", "the adapter, camera SDK and transform library versions, and the log file in use", AddNothing,
     [](HostSession& session, const Arguments&) { return ShowInfo(session); }},
    {"features", "list the features of a channel's camera with type, access and value", AddChannelOnly,
     [](HostSession& session, const Arguments& a) { return ListFeatures(session, a.channel); }},
    {"get", "print a feature's value", AddFeatureName,
     [](HostSession& session, const Arguments& a) { return GetFeature(session, a.channel, a.feature); }},
    {"set", "write a feature's value, checked by the feature's type first, then print what the camera took",
     AddFeatureValue,
     [](HostSession& session, const Arguments& a) { return SetFeature(session, a.channel, a.feature, a.value); }},
    {"exec", "run a command feature", AddFeatureName,
     [](HostSession& session, const Arguments& a) { return ExecuteFeature(session, a.channel, a.feature); }},
    {"grab", kGrabDescription, AddGrab,
     [](HostSession& session, const Arguments& a) {
         // The arguments are const, so the options are copied before their acquisition part is
         // replaced by the completed one.
         GrabOptions grab = a.grab;
         grab.acquisition = Completed(grab.acquisition, a);
         return Grab(session, grab);
     }},
    {"stream", kStreamDescription, AddStream,
     [](HostSession& session, const Arguments& a) { return Stream(session, Completed(a.stream, a)); }},
    {"view", kViewDescription, AddView,
     [](HostSession& session, const Arguments& a) {
         ViewOptions view = a.view;
         view.acquisition = Completed(view.acquisition, a);
         return View(session, view);
     }},
};

// The session lives exactly as long as the command. When the command throws, the session is
// destroyed during unwinding, before the handler in main prints the message.
int Run(const Command& command, const Arguments& arguments) {
    HostSession session(arguments.session);
    return command.run(session, arguments);
}

// Returns the code it was given, so that a caller can print and leave in one statement.
int Fail(int code, const std::string& text) {
    std::fprintf(stderr, "zikhost: %s\n", text.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    // The default must be set before the options are added, because capture_default_str takes the
    // value for the help text at the moment it is called.
    arguments.session.adapterPath = AdapterLibrary::DefaultPath();

    CLI::App app(kDescription, "zikhost");
    // Lets options of the main program stand after the command as well, as in "zikhost list
    // --adapter PATH". Subcommands inherit this setting when they are created, so it has to come
    // before add_subcommand.
    app.fallthrough();
    // Exactly one command is required; the code after parsing relies on it.
    app.require_subcommand(1);
    app.add_option("--adapter", arguments.session.adapterPath, "the adapter library to load")->capture_default_str();
    app.add_option("--sdk-home", arguments.session.sdkHomeOption,
                   "the camera SDK's installation folder (default: KORVEX_HOME, else the simulated SDK of this build)");
    app.add_option("--camera-address", arguments.session.cameraAddresses,
                   "the cameras at these network addresses, in this order, without a discovery "
                   "(the Aravis SDK home's KVXARV_CAMERA_ADDRESSES; the simulated SDK ignores it)")
        ->type_name("ADDR[,ADDR]");
    app.add_flag("-v,--verbose", arguments.session.verbose,
                 "say which adapter and camera SDK are used, and whether this run wrote the adapter's log");

    // Links each CLI11 subcommand to its table row, so the chosen one can be found by address
    // rather than by name.
    std::vector<std::pair<const CLI::App*, const Command*>> registered;
    for (const Command& command : kCommands) {
        CLI::App* added = app.add_subcommand(command.name, command.description);
        // The options are bound to fields of arguments, which are written during the parse;
        // arguments must therefore outlive app.
        command.addOptions(*added, arguments);
        registered.emplace_back(added, &command);
    }

    try {
        // A request for help is also a ParseError in CLI11, so its handler has to come first or
        // help would end as bad usage.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Once a command has been named, CLI11 gives the help of that command here instead of the
        // general one.
        std::printf("%s", app.help().c_str());
        return kExitSuccess;
    } catch (const CLI::ParseError& error) {
        // A word that names no command leaves CLI11 saying only that a command is required.
        const std::vector<std::string> unparsed = app.remaining();
        // "zikhost lst" selects no command and leaves "lst" over, which gives: unknown command
        // "lst". A bare "zikhost" leaves nothing over, so CLI11's own text is used.
        const std::string what = app.get_subcommands().empty() && !unparsed.empty()
                                     ? "unknown command \"" + unparsed.front() + "\""
                                     : std::string(error.what());
        return Fail(kExitUsage, what + " (zikhost --help shows the usage)");
    }

    // A parse that succeeded has met the requirement of one subcommand, so the list is not empty.
    const CLI::App* chosen = app.get_subcommands().front();
    const Command* command = nullptr;
    for (const auto& [added, candidate] : registered)
        if (added == chosen) command = candidate;
    try {
        // A subcommand without a table row ends as a usage error instead of a null dereference in
        // the next line.
        if (!command) throw UsageError("unknown command " + chosen->get_name());
        // What the command returns becomes the exit code of the process, so a command can end with
        // a code of its own without throwing.
        return Run(*command, arguments);
    } catch (const UsageError& error) {
        return Fail(kExitUsage, error.what());
    } catch (const AdapterFailure& error) {
        return Fail(kExitAdapterFailure, error.what());
    } catch (const std::exception& error) {
        // The general handler stands last, since placed earlier it would also take the exceptions
        // derived from std::exception. It shares the adapter's exit code, and only the words
        // "unexpected failure" tell the two apart.
        return Fail(kExitAdapterFailure, std::string("unexpected failure: ") + error.what());
    }
}
