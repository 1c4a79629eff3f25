// command_line.cpp - the checks of zikhost's option values, and the options of each command.
#include "tools/zikhost/commands/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace zikhost {

namespace {

// A validator that names the value and what is expected, in words.
CLI::Validator Expect(const std::string& what, std::function<bool(const std::string&)> accepts) {
    // The validator outlives this call, so the lambda captures `what` and `accepts` by value.
    return CLI::Validator(
        [what, accepts](std::string& text) {
            // CLI11 reads an empty string as accepted and any other text as the error message to
            // show.
            return accepts(text) ? std::string() : "\"" + text + "\" is not " + what;
        },
        "", "");
}

bool IsWholeNumber(const std::string& text, long long lowest, long long highest) {
    // Digits only, so signs, spaces and decimal points are refused. The limit of 12 digits keeps
    // std::stoll from throwing on a value out of range; the bounds are compared only afterwards.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12) return false;
    const long long value = std::stoll(text);
    return value >= lowest && value <= highest;
}

// The longest time an option takes, about 115 days: far below what the clocks' 64-bit nanosecond
// counts can add to the time of the run's start without overflowing.
constexpr double kLongestSeconds = 1e7;

bool IsSeconds(const std::string& text, bool zeroAllowed) {
    // The empty text needs its own check: strtod would stop at once on the terminating zero and
    // return 0, which would pass where zero is allowed. Leading blanks are refused here because
    // strtod skips them.
    if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older ERANGE
    // would refuse a good value.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The end check refuses trailing text such as "5s", and isfinite refuses "inf" and "nan",
    // which strtod accepts.
    return end && *end == '\0' && errno != ERANGE && std::isfinite(value) && (zeroAllowed ? value >= 0 : value > 0) &&
           value <= kLongestSeconds;
}

const CLI::Validator kChannel = Expect("a channel index: a whole number from 0, as \"zikhost list\" shows it",
                                       [](const std::string& t) { return IsWholeNumber(t, 0, kLastChannelAsked); });
const CLI::Validator kCount =
    Expect("a number of images from 1 to 1000000", [](const std::string& t) { return IsWholeNumber(t, 1, 1000000); });
const CLI::Validator kPositiveSeconds =
    Expect("a number of seconds above 0 (at most 10000000)", [](const std::string& t) { return IsSeconds(t, false); });
// Zero passes but a negative number does not, so the channel's own exposure is had only by leaving
// the option out.
const CLI::Validator kExposureSeconds = Expect("an exposure time in seconds (0 to 10000000, e.g. 0.005)",
                                               [](const std::string& t) { return IsSeconds(t, true); });
// Only the first '=' counts and only the name must be non-empty: "A=" and "A=b=c" pass, "=b" does
// not.
const CLI::Validator kSetting = Expect("NAME=VALUE (a feature name, then its value)", [](const std::string& t) {
    const size_t equals = t.find('=');
    return equals != std::string::npos && equals > 0;
});

// A name without dashes makes this a positional argument. CLI11 keeps a reference to `channel` and
// writes it while parsing, so the variable must live until then.
void AddChannel(CLI::App& command, int32_t& channel) {
    command.add_option("CH", channel, "channel index, as \"zikhost list\" shows it")->required()->check(kChannel);
}

// The options grab, stream and view share.
void AddAcquisition(CLI::App& command, Arguments& arguments, AcquisitionOptions& options) {
    AddChannel(command, options.channel);
    // Mode, region and edge are stored as text in `arguments`, not in `options`; they take effect
    // only through Completed, after parsing.
    command.add_option("--mode", arguments.mode, "trigger mode")
        ->check(CLI::IsMember({"manual", "freerun", "hw-auto", "hw-semi"}))
        ->capture_default_str();
    command.add_option("--exposure", options.exposure, "exposure time in seconds (default: the channel's)")
        ->check(kExposureSeconds);
    // The check parses into a throwaway Roi just to judge the text; Completed parses the kept text
    // again for the values.
    command.add_option("--roi", arguments.roi, "region of interest X,Y,W,H in pixels (default: the full frame)")
        ->check([](const std::string& text) {
            Roi roi;
            return ParseRoi(text, roi) ? std::string()
                                       : "\"" + text + "\" is not X,Y,W,H (whole numbers, W and H above 0)";
        });
    command.add_option("--edge", arguments.edge, "trigger edge of the hardware modes")
        ->check(CLI::IsMember({"rising", "falling"}))
        ->capture_default_str();
    command.add_option("--timeout", options.timeout, "seconds to wait for each image")
        ->check(kPositiveSeconds)
        ->capture_default_str();
    command
        .add_option(
            "--set", options.settings,
            "NAME=VALUE: write a feature after the setup, before the start (repeatable; checked as \"set\" checks)")
        ->check(kSetting)
        ->take_all()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace

bool ParseRoi(const std::string& text, Roi& roi) {
    int32_t values[4];
    size_t begin = 0;
    for (int i = 0; i < 4; ++i) {
        // The last part runs to the end of the text, so in "1,2,3,4,5" it becomes "4,5" and fails
        // the digit check. An empty part, as in "1,,3,4", fails just below.
        const size_t end = i < 3 ? text.find(',', begin) : text.size();
        if (end == std::string::npos || end == begin) return false;
        const std::string part = text.substr(begin, end - begin);
        // At most 9 digits means at most 999999999, which fits an int32_t and keeps std::stoi from
        // throwing.
        if (part.find_first_not_of("0123456789") != std::string::npos || part.size() > 9) return false;
        values[i] = std::stoi(part);
        begin = end + 1;
    }
    // `roi` is written before the sizes are checked, so "0,0,0,5" returns false with `roi` already
    // changed; text that fails earlier leaves it alone.
    roi = {values[0], values[1], values[2], values[3]};
    return roi.width > 0 && roi.height > 0;
}

GrabMode ModeOf(const std::string& name) {
    if (name == "manual") return GrabMode::kManual;
    if (name == "hw-auto") return GrabMode::kHardwareAuto;
    if (name == "hw-semi") return GrabMode::kHardwareSemiAuto;
    return GrabMode::kFreeRun;
}

// Has the signature of the other Add functions, so a command without options can be handled like
// the rest.
void AddNothing(CLI::App&, Arguments&) {}

void AddChannelOnly(CLI::App& command, Arguments& arguments) { AddChannel(command, arguments.channel); }

void AddFeatureName(CLI::App& command, Arguments& arguments) {
    AddChannel(command, arguments.channel);
    command.add_option("NAME", arguments.feature, "feature name (case matters)")->required();
}

void AddFeatureValue(CLI::App& command, Arguments& arguments) {
    // Positional arguments are filled in the order they are added, so the channel and the name
    // must be added before the value.
    AddFeatureName(command, arguments);
    command.add_option("VALUE", arguments.value, "the new value as text")->required();
}

void AddGrab(CLI::App& command, Arguments& arguments) {
    AcquisitionOptions& options = arguments.grab.acquisition;
    // Must come before capture_default_str below, which records the value as it stands: the help
    // then shows 1, and a grab without --count asks for one image.
    options.count = 1;
    AddAcquisition(command, arguments, options);
    command.add_option("--count", options.count, "number of images")->check(kCount)->capture_default_str();
    command.add_option("--out", arguments.grab.outDir, "folder for the PNG files")->capture_default_str();
}

void AddStream(CLI::App& command, Arguments& arguments) {
    AcquisitionOptions& options = arguments.stream;
    AddAcquisition(command, arguments, options);
    // The two limits do not exclude each other. No default is captured, so the help shows none.
    command.add_option("--count", options.count, "stop after this many frames")->check(kCount);
    command.add_option("--seconds", options.seconds, "stop after this many seconds")->check(kPositiveSeconds);
}

void AddView(CLI::App& command, Arguments& arguments) {
    AcquisitionOptions& options = arguments.view.acquisition;
    AddAcquisition(command, arguments, options);
    command.add_option("--listen", arguments.view.listen, "ADDRESS:PORT to serve the page on (port 0: any free one)")
        ->capture_default_str();
    command.add_option("--out", arguments.view.outDir, "folder for the page's snapshots")->capture_default_str();
    command.add_option("--seconds", options.seconds, "end after this many seconds (default: at Ctrl-C)")
        ->check(kPositiveSeconds);
}

// Call this after parsing, with the options of the command that ran: grab, stream and view each
// fill their own options but share the three texts read here. The copy is changed and returned,
// and the caller's options stay as they were.
AcquisitionOptions Completed(AcquisitionOptions options, const Arguments& arguments) {
    options.mode = ModeOf(arguments.mode);
    options.risingEdge = arguments.edge == "rising";
    options.fullFrame = arguments.roi.empty();
    // The result is not looked at because the check on --roi has already accepted the same text.
    if (!options.fullFrame) ParseRoi(arguments.roi, options.roi);
    return options;
}

}  // namespace zikhost
