// random_host_steps.cpp - drawing, printing and reading the random host's step lists.
#include "tests/fuzz/random_host_steps.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "tests/harness/sim_configs.h"

namespace randomhost {

namespace {

// One row for each step kind. OpName and IsExclusive use the enum value as the row index, so the
// rows must stand in the order of Op's enumerators; taking them from RANDOM_HOST_OPS avoids a
// second hand-kept list.
struct OpInfo {
    const char* name;
    // DrawStep puts a step of such a kind on thread 0, whatever thread was drawn for it.
    bool exclusive;
};

constexpr OpInfo kOps[] = {
#define RANDOM_HOST_OP_INFO(name, exclusive) {#name, exclusive},
    RANDOM_HOST_OPS(RANDOM_HOST_OP_INFO)
#undef RANDOM_HOST_OP_INFO
};
constexpr size_t kOpCount = sizeof kOps / sizeof kOps[0];

// splitmix64: the same numbers from a seed on every platform and standard library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        // The state moves on by a fixed odd constant and the mixing works on a copy, so the output
        // never feeds back into the state. The unsigned arithmetic wraps by definition, which
        // keeps the numbers equal everywhere.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0..n-1. For n of zero or less it answers 0 without calling Next, so such a call does
    // not shift the numbers that follow.
    int64_t Below(int64_t n) { return n <= 0 ? 0 : static_cast<int64_t>(Next() % static_cast<uint64_t>(n)); }
    // Compares a draw from 0..99 with the percentage: 0 never passes, 100 always does, and either
    // way one number is used up.
    bool Chance(int percent) { return Below(100) < percent; }
    // The list must not be empty: Below(0) answers 0, and element 0 would not exist. The reference
    // returned points into the list.
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(Below(static_cast<int64_t>(items.size())))];
    }

private:
    uint64_t state_;
};

// Shared by the drawn cameras, the PixelFormat writes and the SdkPixelFormat steps, so a format
// added here turns up in all three and changes what a given seed draws.
const std::vector<std::string> kPixelFormats = {"Mono8", "Mono12", "Mono16", "Mono10p", "RGB8", "BGR8", "BayerRG8"};

// DrawName picks from this list. A feature added to the JSON in CameraJson is drawn by name only
// once it stands here too.
const std::vector<std::string> kFeatureNames = {
    "Width",       "Height",           "OffsetX",         "OffsetY",           "WidthMax",     "HeightMax",
    "PixelFormat", "TriggerMode",      "TriggerSource",   "TriggerActivation", "ExposureTime", "ExposureAuto",
    "Gain",        "ReverseX",         "DeviceUserID",    "AcquisitionMode",   "LUTData",      "Nothing",
    "Slow",        "AcquisitionStart", "AcquisitionStop", "TriggerSoftware"};

// The adapter's SDK call sites, and features some of them name.
const std::vector<std::string> kSdkEntryPoints = {"KvxCameraOpen",
                                                  "KvxCameraClose",
                                                  "KvxFeaturesList",
                                                  "KvxPayloadSizeGet",
                                                  "KvxFeatureEnumGet",
                                                  "KvxFeatureEnumAsInt",
                                                  "KvxFeatureIntGet",
                                                  "KvxFeatureIntSet",
                                                  "KvxFeatureFloatSet",
                                                  "KvxFeatureFloatGet",
                                                  "KvxFeatureEnumSet",
                                                  "KvxFeatureCommandRun",
                                                  "KvxFeatureCommandIsDone",
                                                  "KvxFrameAnnounce",
                                                  "KvxFrameRevokeAll",
                                                  "KvxCaptureStart",
                                                  "KvxCaptureEnd",
                                                  "KvxCaptureFrameQueue",
                                                  "KvxCaptureQueueFlush",
                                                  "KvxFeatureAccessQuery",
                                                  "KvxFeatureEnumRangeQuery",
                                                  "KvxFeatureEnumIsAvailable",
                                                  "KvxFeatureIntRangeQuery",
                                                  "KvxFeatureFloatRangeQuery",
                                                  "KvxFeatureStringGet",
                                                  "KvxFeatureStringSet",
                                                  "KvxFeatureBoolGet",
                                                  "KvxFeatureBoolSet",
                                                  "KvxStartup",
                                                  "KvxCamerasList"};
const std::vector<std::string> kFaultFeatures = {
    "", "", "AcquisitionStart", "AcquisitionStop", "TriggerSoftware", "PixelFormat", "Width", "Height"};
const std::vector<std::string> kTransformEntryPoints = {"KvxImageTransform", "KvxSetImageInfoFromPixelFormat"};
const std::vector<int64_t> kStatuses = {-1, -3, -4, -5, -11, -12, -13, -15, -19, -20, -24, -30};

std::string Repeated(char c, size_t n) { return std::string(n, c); }

// Half of the draws (6 to 11 of 0..11) give a listed name; the other half give names meant to miss
// or to strain text handling, such as 300 letters, printf directives, or a listed name with a
// trailing blank.
std::string DrawName(Random& random) {
    switch (random.Below(12)) {
        case 0: return "NoSuchFeature";
        case 1: return "width";  // differs only in case
        case 2: return Repeated('N', 300);
        case 3: return "%s%n%x%s";
        case 4: return "";
        case 5: return "Width ";
        default: return random.Pick(kFeatureNames);
    }
}

// One draw in ten is a run of 300 nines, one in ten a pixel format, and the rest come from the
// table. That table mixes plain values with edge cases: 18446744073709551616 is 2 to the 64th, one
// more than an unsigned 64-bit integer holds, and "12abc" starts as a number but does not end as
// one.
std::string DrawValue(Random& random) {
    static const std::vector<std::string> texts = {
        "0",     "1",          "-1",         "300",         "18446744073709551616",
        "abc",   "12abc",      " 42",        "1e308",       "-1e308",
        "nan",   "inf",        "True",       "False",       "true",
        "Off",   "On",         "Continuous", "SingleFrame", "Software",
        "Line0", "RisingEdge", "",           "%s%s%n",      "8",
        "4096",  "-5",         "2.5",        "1000000"};
    switch (random.Below(10)) {
        case 0: return Repeated('9', 300);
        case 1: return random.Pick(kPixelFormats);
        default: return random.Pick(texts);
    }
}

// About 94 draws in 100 fall in 0..cameras-1. The odd values include 3, one past the last channel
// of the largest starting set, though hot plugs can make it a listed one. The 1 << 40 and
// INT64_MIN values have 32 zero low bits, so cutting them to 32 bits would turn them into channel
// 0.
int64_t DrawChannel(Random& random, int64_t cameras) {
    if (!random.Chance(6)) return random.Below(cameras);
    static const std::vector<int64_t> odd = {-1, 3, 4, int64_t{1} << 40, INT64_MIN};
    return random.Pick(odd);
}

// acqContinuous | acqTriggered << 8 | edge << 16, one of the four modes or, rarely, odd flags.
int64_t DrawModeFlags(Random& random) {
    // The two declarators are evaluated left to right, so the order of the draws is fixed and a
    // seed keeps its meaning.
    int64_t continuous = random.Below(2), triggered = random.Chance(20) ? 1 : 0;
    if (random.Chance(5)) continuous = 2;
    if (random.Chance(3)) triggered = 255;
    // Each flag has its own byte. Continuous 1, triggered 0 and edge 1 give 0x10001; a triggered
    // value of 255 fills its byte without spilling into the edge.
    return continuous | (triggered << 8) | (random.Below(2) << 16);
}

// Packs x, y, w and h into 16 bits each, x lowest. The step through uint16_t stops sign extension:
// -8 becomes 0xFFF8 in its own field, where a direct widening would set all the bits above it and
// swamp y, w and h.
int64_t PackRoi(int16_t x, int16_t y, int16_t w, int16_t h) {
    return static_cast<int64_t>(static_cast<uint16_t>(x)) | static_cast<int64_t>(static_cast<uint16_t>(y)) << 16 |
           static_cast<int64_t>(static_cast<uint16_t>(w)) << 32 | static_cast<int64_t>(static_cast<uint16_t>(h)) << 48;
}

// Gives an impossible region in a tenth of the draws, the camera's full frame in 40 percent of the
// others, and otherwise a random one. Widths are 8..112 in steps of 8 and heights 2..80 in steps
// of 2, so a region can exceed the camera's current size; x + w can reach 63 + 112 = 175, beyond
// the WidthMax of 128 in CameraJson.
int64_t DrawRoi(Random& random, const CameraSpec& camera) {
    if (random.Chance(10)) return PackRoi(-8, 0, 30000, -1);
    const int16_t w = static_cast<int16_t>(8 * (1 + random.Below(14)));
    const int16_t h = static_cast<int16_t>(2 * (1 + random.Below(40)));
    const int16_t x = random.Chance(70) ? 0 : static_cast<int16_t>(random.Below(64));
    const int16_t y = random.Chance(70) ? 0 : static_cast<int16_t>(random.Below(32));
    // Decided after the random region is drawn, so those numbers are used up even when the full
    // frame replaces them. Moving this test up would change the lists that existing seeds give.
    if (random.Chance(40))
        return PackRoi(0, 0, static_cast<int16_t>(camera.width), static_cast<int16_t>(camera.height));
    return PackRoi(x, y, w, h);
}

// Sizes stay within 8..96 by 2..48, below the WidthMax of 128 and HeightMax of 96 that CameraJson
// writes, which leaves room for later size changes upward.
CameraSpec DrawCamera(Random& random, int index) {
    // Software stands twice, so half of the cameras get it.
    static const std::vector<std::string> triggers = {"Software", "Software", "", "Line0"};
    CameraSpec camera;
    camera.id = "DEV_RH000" + std::to_string(index);
    camera.width = 8 * (1 + random.Below(12));
    camera.height = 2 * (1 + random.Below(24));
    camera.pixelFormat = random.Pick(kPixelFormats);
    camera.trigger = random.Pick(triggers);
    camera.frameRate = random.Chance(70) ? 0 : 500;
    // When the option is on, the interval is 2..6; it is never 1.
    camera.incompleteEvery = random.Chance(70) ? 0 : 2 + random.Below(5);
    camera.chunkBytes = random.Chance(70) ? 0 : 8 * random.Below(8);
    camera.startReturnsAfterFrame = random.Chance(15);
    camera.leftOpen = random.Chance(60);
    return camera;
}

// Draws the thread, the kind, a camera and a channel for every step, then only the fields its kind
// needs. The camera serves just to shape a Setup region and is drawn apart from the channel, so
// the region may suit a different camera than the one the step addresses. The caller's camera
// count goes up with each HotPlug drawn.
Step DrawStep(Random& random, const Sequence& sequence, int64_t& cameras) {
    Step step;
    step.thread = static_cast<int>(random.Below(sequence.threads));
    const int64_t pick = random.Below(1000);
    const CameraSpec& camera =
        sequence.cameras[static_cast<size_t>(random.Below(static_cast<int64_t>(sequence.cameras.size())))];
    step.channel = DrawChannel(random, cameras);
    // Thresholds out of 1000: the frame path most, the features next, the SDK's side last.
    if (pick < 15) {
        step.op = Op::HandOut;
    } else if (pick < 30) {
        step.op = Op::GetChannel;
        // Replaces the channel drawn above with 1..cameras+1: with two cameras listed that is 1, 2
        // or 3, so the top value is one more than the count.
        step.channel = 1 + random.Below(cameras + 1);
    } else if (pick < 60) {
        step.op = Op::Release;
    } else if (pick < 130) {
        step.op = Op::Setup;
        step.a = DrawModeFlags(random);
        // Nine in ten values lie in 32..20031; the rest are negative on purpose.
        step.b = random.Chance(10) ? -5000 : 32 + random.Below(20000);
        step.c = DrawRoi(random, camera);
    } else if (pick < 230) {
        step.op = Op::Start;
    } else if (pick < 280) {
        step.op = Op::Stop;
    } else if (pick < 320) {
        step.op = Op::Status;
    } else if (pick < 350) {
        step.op = Op::Attributes;
        step.a = random.Chance(50) ? 56 : 44;
    } else if (pick < 480) {
        step.op = Op::Fetch;
        step.a = random.Chance(50) ? 56 : 44;
    } else if (pick < 490) {
        step.op = Op::FetchNull;
    } else if (pick < 530) {
        step.op = Op::Read;
        step.s1 = DrawName(random);
    } else if (pick < 600) {
        step.op = Op::Write;
        step.s1 = random.Chance(40) ? "PixelFormat" : DrawName(random);
        // The second Chance runs only for PixelFormat, because && stops early. Of those writes 70
        // percent name a listed format; the others take any text from DrawValue, which may still
        // be a format.
        step.s2 = step.s1 == "PixelFormat" && random.Chance(70) ? random.Pick(kPixelFormats) : DrawValue(random);
    } else if (pick < 640) {
        step.op = Op::Execute;
        step.s1 = random.Chance(60) ? (random.Chance(50) ? "AcquisitionStart" : "AcquisitionStop") : DrawName(random);
    } else if (pick < 660) {
        step.op = Op::FeatureName;
        // The usual indexes, 0..29, go beyond the 22 names of kFeatureNames, and a tenth of the
        // draws take -1 or the largest 32-bit value.
        step.a = random.Chance(90) ? random.Below(30) : (random.Chance(50) ? -1 : INT32_MAX);
    } else if (pick < 675) {
        step.op = Op::FeatureType;
        step.s1 = DrawName(random);
    } else if (pick < 695) {
        step.op = Op::ValidEnum;
        step.s1 = random.Chance(50) ? "PixelFormat" : DrawName(random);
        step.a = random.Chance(90) ? random.Below(9) : -1;
    } else if (pick < 715) {
        step.op = Op::FeatureAttr;
        step.s1 = DrawName(random);
        step.a = random.Below(5);
    } else if (pick < 750) {
        step.op = Op::Fault;
        step.s1 = random.Pick(kSdkEntryPoints);
        step.s2 = random.Pick(kFaultFeatures);
        step.a = random.Pick(kStatuses);
        step.b = random.Chance(70) ? 1 : -1;
        step.c = random.Chance(70) ? 0 : random.Below(4);
    } else if (pick < 757) {
        step.op = Op::TransformFault;
        step.s1 = random.Pick(kTransformEntryPoints);
        step.a = random.Pick(kStatuses);
        step.b = random.Chance(70) ? 1 : -1;
    } else if (pick < 850) {
        // Takes 93 draws in 1000 against 42 for the two kinds that set faults, so faults tend to
        // be cleared soon and most of a list still runs without them.
        step.op = Op::ClearFaults;
    } else if (pick < 890) {
        step.op = Op::SdkPixelFormat;
        step.s1 = random.Pick(kPixelFormats);
    } else if (pick < 910) {
        step.op = Op::SdkSize;
        step.s1 = random.Chance(50) ? "Width" : "Height";
        // Most widths are multiples of 8 in 8..96; a fifth are anything in 1..97, to get widths
        // off that grid. Heights are 1..48, odd ones included.
        step.a = step.s1 == "Width" ? (random.Chance(20) ? 1 + random.Below(97) : 8 * (1 + random.Below(12)))
                                    : 1 + random.Below(48);
    } else if (pick < 950) {
        step.op = Op::LineEdge;
    } else if (pick < 958) {
        step.op = Op::HotPlug;
        // Counted while drawing, not while running, so that later steps can address the added
        // camera. CameraLost does not lower the count.
        ++cameras;
    } else if (pick < 965) {
        step.op = Op::CameraLost;
        // Indexes the cameras the sequence starts with; hot-plugged ones are not in that list.
        step.a = random.Below(static_cast<int64_t>(sequence.cameras.size()));
    } else {
        step.op = Op::Checkpoint;
    }
    // Must come after the kind is chosen. The thread drawn at the top is dropped rather than
    // skipped, so the number of draws does not depend on this rule.
    if (IsExclusive(step.op)) step.thread = 0;
    return step;
}

// A short run of steps on one channel, on one thread, the way a host goes about an image: the
// draws above alone seldom line up a preparation, a frame waiting and the next call that matters.
void DrawBurst(Random& random, const Sequence& sequence, int64_t cameras, std::vector<Step>& steps) {
    Step base;
    base.thread = static_cast<int>(random.Below(sequence.threads));
    base.channel = random.Below(cameras);
    // Appends a copy of the base step with its kind set. The reference returned is good only until
    // the next append, which may move the vector's elements, so its fields are filled in before
    // add is called again.
    const auto add = [&](Op op) -> Step& {
        steps.push_back(base);
        steps.back().op = op;
        return steps.back();
    };
    // Hot plugs can take the channel past the starting cameras, so the index wraps: with two
    // cameras at the start and three listed, channel 2 takes its region from camera 0. The
    // reference stays good while the steps grow, because it points into the cameras.
    const CameraSpec& camera = sequence.cameras[static_cast<size_t>(base.channel) % sequence.cameras.size()];
    const int64_t fullRoi = DrawRoi(random, camera);
    Step setup = base;  // a copy: `steps` grows below
    setup.op = Op::Setup;
    setup.a = random.Chance(50) ? 0 : 1;  // manual or free run
    setup.b = 5000;
    setup.c = fullRoi;
    steps.push_back(setup);
    if (random.Chance(30)) add(Op::Execute).s1 = "AcquisitionStart";  // the camera streams before the start
    add(Op::Start);
    for (int64_t n = random.Below(3); n > 0; --n) add(Op::Fetch).a = 56;
    if (random.Chance(50)) steps.push_back(Step{});  // the records counted while they circulate
    // Cases 2 and 3 share the default, so two bursts in five simply start again, with no change in
    // between.
    switch (random.Below(5)) {
        case 4: {  // the next preparation fails at one of its steps
            // This name hides the output vector inside the case. add still appends to the outer
            // one, which it captured before; a push_back written here would address the constant
            // list instead.
            static const std::vector<std::string> steps = {"KvxFrameAnnounce", "KvxCaptureStart",
                                                           "KvxCaptureFrameQueue", "KvxPayloadSizeGet"};
            // The order carries the case: stop, set the fault, start into it, clear it, then start
            // again to see the channel recover.
            add(Op::Stop);
            Step& fault = add(Op::Fault);
            fault.s1 = random.Pick(steps);
            fault.a = random.Pick(kStatuses);
            fault.b = 1;
            fault.c = fault.s1 == "KvxCaptureStart" || fault.s1 == "KvxPayloadSizeGet" ? 0 : random.Below(16);
            add(Op::Start);
            add(Op::ClearFaults);
            add(Op::Start);
            break;
        }
        case 0: {  // the pixel format changes while a frame waits
            Step& write = add(Op::Write);
            write.s1 = "PixelFormat";
            write.s2 = random.Pick(kPixelFormats);
            add(Op::Start);
            break;
        }
        case 1: {  // a release while acquiring that cannot close the camera
            Step& fault = add(Op::Fault);
            fault.s1 = "KvxCameraClose";
            fault.a = -13;
            fault.b = 1;
            add(Op::Release);
            // The same mode and region as before the release, so the second start differs from the
            // first only by the release in between.
            steps.push_back(setup);
            add(Op::Start);
            break;
        }
        default: add(Op::Start); break;
    }
    for (int64_t n = 1 + random.Below(3); n > 0; --n) add(Op::Fetch).a = 56;
    // In the other half of the bursts a fault still pending is left to meet the steps that follow.
    if (random.Chance(50)) add(Op::ClearFaults);
}

// Percent-escapes everything but letters, digits and a few marks, so a step is one line of words.
std::string Escaped(const std::string& text) {
    // The quotes keep a text without characters visible as a word of its own, which reading by
    // blanks would otherwise lose. A name with a trailing blank, "Width ", becomes 'Width%20'.
    std::string out = "'";
    // The unsigned type matters twice: isalnum needs a non-negative value, and a negative char
    // passed to %02X would print more than the two digits that hex has room for.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == '+') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out + "'";
}

bool Unescaped(const std::string& word, std::string& text) {
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (word.size() < 2 || word.front() != '\'' || word.back() != '\'') return false;
    text.clear();
    for (size_t i = 1; i + 1 < word.size(); ++i) {
        if (word[i] != '%') {
            text += word[i];
            continue;
        }
        if (i + 3 >= word.size() + 1) return false;
        text += static_cast<char>(std::stoi(word.substr(i + 1, 2), nullptr, 16));
        // Passes the two digits; the loop's own step then passes the percent sign's place.
        i += 2;
    }
    return true;
}

// Searches the table row by row and turns the row index back into the enum value, the reverse of
// OpName. On an unknown name op keeps its old value.
bool OpOfName(const std::string& name, Op& op) {
    for (size_t i = 0; i < kOpCount; ++i) {
        if (name == kOps[i].name) {
            op = static_cast<Op>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

// The value must be a real enumerator, since it indexes the table unchecked.
const char* OpName(Op op) { return kOps[static_cast<size_t>(op)].name; }
bool IsExclusive(Op op) { return kOps[static_cast<size_t>(op)].exclusive; }

// Both lists are built during start-up, so static initialisers in other source files must not rely
// on them.
const std::vector<std::string>& CameraFeatureNames() { return kFeatureNames; }
const std::vector<std::string>& PixelFormatNames() { return kPixelFormats; }

Sequence DrawSequence(uint64_t seed, size_t stepCount, int threads) {
    Random random(seed);
    Sequence sequence;
    sequence.seed = seed;
    sequence.threads = threads < 1 ? 1 : threads;
    const int cameras = 1 + static_cast<int>(random.Below(3));
    for (int i = 0; i < cameras; ++i) sequence.cameras.push_back(DrawCamera(random, i));
    int64_t listed = cameras;
    Step first;
    first.op = Op::HandOut;
    sequence.steps.push_back(first);
    for (size_t i = 0; i < stepCount; ++i) {
        if (random.Chance(4))
            DrawBurst(random, sequence, listed, sequence.steps);
        else
            sequence.steps.push_back(DrawStep(random, sequence, listed));
        if (i % 12 == 11) sequence.steps.push_back(Step{});  // a checkpoint
    }
    // Drawn after the steps, so that a seed's steps stay what they were.
    const int64_t ending = random.Below(10);
    sequence.ending = ending == 0 ? Ending::kBusyUnload : ending == 1 ? Ending::kBusyEnd : Ending::kUnload;
    return sequence;
}

// ParseSequence reads this layout back by position, so the field order and the labels must change
// in both places together.
std::string Describe(const Step& step) {
    std::ostringstream out;
    out << "t" << step.thread << " " << OpName(step.op) << " ch=" << step.channel << " a=" << step.a << " b=" << step.b
        << " c=" << step.c << " " << Escaped(step.s1) << " " << Escaped(step.s2);
    return out.str();
}

std::string FormatSequence(const Sequence& sequence) {
    std::ostringstream out;
    out << "seed " << sequence.seed << " threads " << sequence.threads << "\n";
    if (sequence.ending != Ending::kUnload)
        out << "ending " << (sequence.ending == Ending::kBusyUnload ? "busy-unload" : "busy-end") << "\n";
    for (const CameraSpec& c : sequence.cameras) {
        out << "camera " << Escaped(c.id) << " " << c.width << " " << c.height << " " << Escaped(c.pixelFormat) << " "
            << Escaped(c.trigger) << " " << c.frameRate << " " << c.incompleteEvery << " " << c.chunkBytes << " "
            << c.startReturnsAfterFrame << " " << c.leftOpen << "\n";
    }
    for (const Step& step : sequence.steps) out << Describe(step) << "\n";
    return out.str();
}

bool ParseSequence(const std::string& text, Sequence& sequence) {
    sequence = Sequence{};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string head;
        words >> head;
        if (head == "seed") {
            std::string label;
            words >> sequence.seed >> label >> sequence.threads;
        } else if (head == "ending") {
            std::string ending;
            words >> ending;
            if (ending != "busy-unload" && ending != "busy-end") return false;
            sequence.ending = ending == "busy-unload" ? Ending::kBusyUnload : Ending::kBusyEnd;
        } else if (head == "camera") {
            CameraSpec c;
            std::string id, format, trigger;
            words >> id >> c.width >> c.height >> format >> trigger >> c.frameRate >> c.incompleteEvery >>
                c.chunkBytes >> c.startReturnsAfterFrame >> c.leftOpen;
            if (!Unescaped(id, c.id) || !Unescaped(format, c.pixelFormat) || !Unescaped(trigger, c.trigger))
                return false;
            sequence.cameras.push_back(c);
        } else if (head.size() > 1 && head[0] == 't') {
            Step step;
            step.thread = std::stoi(head.substr(1));
            std::string name, ch, a, b, c, s1, s2;
            words >> name >> ch >> a >> b >> c >> s1 >> s2;
            if (!OpOfName(name, step.op) || ch.rfind("ch=", 0) != 0) return false;
            step.channel = std::stoll(ch.substr(3));
            step.a = std::stoll(a.substr(2));
            step.b = std::stoll(b.substr(2));
            step.c = std::stoll(c.substr(2));
            if (!Unescaped(s1, step.s1) || !Unescaped(s2, step.s2)) return false;
            sequence.steps.push_back(step);
        } else {
            return false;
        }
    }
    return !sequence.cameras.empty();
}

std::string CameraJson(const CameraSpec& spec) {
    harness::FrameCamera camera;
    camera.id = spec.id;
    camera.width = spec.width;
    camera.height = spec.height;
    camera.pixelFormat = spec.pixelFormat;
    camera.trigger = spec.trigger;
    camera.leftOpen = spec.leftOpen;
    camera.features = R"({"name": "WidthMax", "type": "Int", "value": 128, "access": "RO"},
        {"name": "HeightMax", "type": "Int", "value": 96, "access": "RO"},
        {"name": "ExposureTime", "type": "Float", "value": 5000.0, "min": 32.0, "max": 1000000.0},
        {"name": "ExposureAuto", "type": "Enum", "entries": ["Off", "Continuous"], "value": "Off"},
        {"name": "Gain", "type": "Int", "value": 3, "min": 0, "max": 255},
        {"name": "ReverseX", "type": "Bool"},
        {"name": "DeviceUserID", "type": "String", "maxLength": 16, "description": ")" +
                      std::string(300, 'd') + R"("},
        {"name": "AcquisitionMode", "type": "Enum", "entries": ["Continuous", {"name": "SingleFrame", "available": false}]},
        {"name": "LUTData", "type": "Raw"},
        {"name": "Nothing", "type": "None"},
        {"name": "Slow", "type": "Command", "completion": 120},
        {"name": "Linger", "type": "Command"},)";
    camera.capture = "\"frameRate\": " + std::to_string(spec.frameRate) +
                     ", \"incompleteEvery\": " + std::to_string(spec.incompleteEvery) +
                     ", \"chunkBytes\": " + std::to_string(spec.chunkBytes) +
                     ", \"startReturnsAfterFrame\": " + (spec.startReturnsAfterFrame ? "true" : "false");
    return harness::CameraJson(harness::ToSimCamera(camera));
}

std::string ConfigurationJson(const std::vector<CameraSpec>& cameras, bool lingering) {
    std::string json = "{\"cameras\": [";
    for (size_t i = 0; i < cameras.size(); ++i) json += (i ? ", " : "") + CameraJson(cameras[i]);
    json += "]";
    if (lingering) json += R"(, "faults": [{"entry": "KvxFeatureCommandRun", "feature": "Linger", "delay": 10000}])";
    return json + "}";
}

}  // namespace randomhost
