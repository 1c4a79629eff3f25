// host_harness.cpp - the test host.
#include "tests/harness/host_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/support/registry_edit.h"
#include "platform/support/support.h"

namespace fs = std::filesystem;

namespace harness {

namespace {

// Not zero, so a terminator found in a buffer filled with it must have been written after the
// fill.
constexpr char kUntouchedMarker = '\x7f';

// A file that cannot be opened reads as empty text, so a log or journal not yet written gives no
// lines rather than an error. Binary mode leaves line ends as they are; SplitLines drops the
// carriage returns.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string UniqueName() {
    std::random_device seed;
    // The clock is mixed in because random_device may be deterministic on some platforms, which
    // would repeat the name from run to run.
    std::mt19937_64 random(seed() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return "velmira-test-" + std::to_string(random());
}

// Empty lines inside the text are kept, but a final newline adds none: "a\r\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::string BinDirectory() { return platform::ExecutableDirectory(); }

std::string JoinPath(const std::string& a, const std::string& b) { return (fs::path(a) / b).string(); }

// The homes sit beside the directory of the test binaries, not inside it. That directory must come
// without a trailing separator, or parent_path would only strip the separator.
std::string KorvexHome(const std::string& variant) {
    const std::string name = variant.empty() ? "korvex-home" : "korvex-home-" + variant;
    return (fs::path(BinDirectory()).parent_path() / name).string();
}

HostDescriptor::HostDescriptor(int32_t layoutLevel) {
    // The fill covers the descriptor and the guard bytes behind it, so it has to come before
    // layoutLevel is set.
    std::memset(bytes_, kFill, sizeof bytes_);
    get()->layoutLevel = layoutLevel;
}

// Looks at the bytes past the end of VideoChannelDescriptor, which change if a callee writes a
// larger structure than the host provided.
bool HostDescriptor::GuardUntouched() const {
    for (size_t i = sizeof(VideoChannelDescriptor); i < sizeof bytes_; ++i)
        if (bytes_[i] != kFill) return false;
    return true;
}

void ErrorText::Reset() {
    std::memset(buffer_, kUntouchedMarker, sizeof buffer_);
    std::memset(guard_, kUntouchedMarker, sizeof guard_);
}

// Holds when nothing ran over into the guard and a terminator lies within the buffer. A buffer
// nobody wrote to fails too, since the marker is not a terminator.
bool ErrorText::TerminatedInside() const {
    for (char c : guard_)
        if (c != kUntouchedMarker) return false;
    return std::memchr(buffer_, '\0', sizeof buffer_) != nullptr;
}

bool ErrorText::Untouched() const {
    for (char c : buffer_)
        if (c != kUntouchedMarker) return false;
    return true;
}

// Keeps "nothing written" apart from "an empty text written". The bounded length keeps an
// unterminated text from being read past the buffer.
std::string ErrorText::str() const {
    if (Untouched()) return "<untouched>";
    return std::string(buffer_, strnlen(buffer_, sizeof buffer_));
}

TestEnvironment::TestEnvironment() {
    // Set before the rest because the paths below, JournalPath included, are built from it.
    tempDir_ = (fs::temp_directory_path() / UniqueName()).string();
    fs::create_directories(tempDir_);
    platform::SetEnvironment("KORVEX_HOME", KorvexHome().c_str());
    platform::SetEnvironment("VELMIRA_COMMON_DOCUMENTS", JoinPath(tempDir_, "documents").c_str());
    platform::SetEnvironment("VELMIRA_REGISTRY_FILE", JoinPath(tempDir_, "registry.reg").c_str());
    // UseConfigFile changes this for the whole process, so an earlier test's path could otherwise
    // still be in force.
    platform::SetEnvironment("KVXSIM_CONFIG", nullptr);
    platform::SetEnvironment("KVXSIM_JOURNAL", JournalPath().c_str());
    // Each test starts from the cameras as configured: nothing a test writes lasts into the next.
    platform::SetEnvironment("KVXSIM_KEEP_SETTINGS", "0");
    // Under Windows these are the machine's own: start every test from "no keys, no log".
    platform::RegistryDeleteTree("SOFTWARE\\velmira\\ZIK");
    // With an error code, a log that cannot be removed does not throw out of the constructor.
    std::error_code ignored;
    fs::remove(LogPath(), ignored);
}

TestEnvironment::~TestEnvironment() {
    // Being set is enough: any value, even "0", keeps the directory.
    if (std::getenv("VELMIRA_KEEP_TEST_DIR")) {
        std::fprintf(stderr, "test files kept in %s\n", tempDir_.c_str());
        return;
    }
    // An exception leaving a destructor would end the test program, so a failed removal is passed
    // over.
    std::error_code ignored;
    fs::remove_all(tempDir_, ignored);
}

std::string TestEnvironment::LogPath() const { return AdapterLibrary::LogPath(); }

bool TestEnvironment::LogExists() const {
    std::error_code ignored;
    return fs::exists(LogPath(), ignored);
}

std::string TestEnvironment::RawLog() const { return ReadFile(LogPath()); }

std::vector<std::string> TestEnvironment::LogMessages() const {
    std::vector<std::string> messages;
    for (const std::string& line : SplitLines(RawLog())) {
        // "[hh:mm:ss:mmm Lnnnnn] " is 22 characters; a line without it continues an entry.
        const size_t end = line.find("] ");
        // The closing bracket of a full prefix is at index 20, with the message from index 22.
        // Testing the position keeps a continuation line that merely contains "] " whole.
        if (line.size() >= 22 && line[0] == '[' && end == 20)
            messages.push_back(line.substr(22));
        else
            messages.push_back(line);
    }
    return messages;
}

std::string TestEnvironment::UseConfigFile(const std::string& json) {
    const std::string path = JoinPath(tempDir_, "cameras.json");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // variable names it. A second call overwrites the first file.
    std::ofstream(path, std::ios::binary) << json;
    platform::SetEnvironment("KVXSIM_CONFIG", path.c_str());
    return path;
}

std::string TestEnvironment::JournalPath() const { return JoinPath(tempDir_, "journal.txt"); }

std::vector<std::string> TestEnvironment::JournalFileLines() const { return SplitLines(ReadFile(JournalPath())); }

SimControl::SimControl(const std::string& home, const char* libraryFile)
    : library_(JoinPath(JoinPath(home, "bin"), libraryFile), std::string(libraryFile) == platform::kSdkLibraryFile) {
    // ADD_FAILURE records the failure without stopping the test, hence the explicit return before
    // any entry is looked up.
    if (!library_.Loaded()) {
        ADD_FAILURE() << "cannot load the simulated SDK " << JoinPath(JoinPath(home, "bin"), libraryFile);
        return;
    }
    if (!library_.Complete()) ADD_FAILURE() << "the simulated library lacks its control functions";
    // The feature writes are looked up in the SDK library alone, so SetInt and SetEnum need a
    // SimControl made for that one.
    if (std::string(libraryFile) != platform::kSdkLibraryFile) return;
    intSet_ = library_.Entry<decltype(intSet_)>("KvxFeatureIntSet");
    enumSet_ = library_.Entry<decltype(enumSet_)>("KvxFeatureEnumSet");
    if (!intSet_ || !enumSet_) ADD_FAILURE() << "the simulated SDK lacks its feature writes";
}

SimControl::~SimControl() = default;

void SimControl::LoadConfiguration(const std::string& json) {
    // A failed ASSERT returns from this function only; the calling test runs on unless it checks
    // for a fatal failure itself.
    ASSERT_EQ(controls_.KvxSim_LoadConfiguration(json.c_str()), 0) << "invalid simulator configuration:\n" << json;
}

void SimControl::InjectFault(const char* entryPoint, const char* feature, int32_t status, int32_t times) {
    controls_.KvxSim_InjectFault(entryPoint, feature, status, times);
}

void SimControl::InjectFaultAfter(int32_t skip, const char* entryPoint, const char* feature, int32_t status,
                                  int32_t times) {
    // The library takes `skip` last, unlike this method, which takes it first.
    controls_.KvxSim_InjectFaultAfter(entryPoint, feature, status, times, skip);
}

std::vector<std::string> SimControl::Journal() const {
    // The first call, without a buffer, asks for the length; the second fills a buffer one byte
    // longer for the terminator, which the resize then cuts off.
    const size_t length = controls_.KvxSim_ReadJournal(nullptr, 0);
    std::string text(length + 1, '\0');
    controls_.KvxSim_ReadJournal(&text[0], text.size());
    text.resize(length);
    return SplitLines(text);
}

void SimControl::ClearJournal() { controls_.KvxSim_ClearJournal(); }

void SimControl::AddCameraAfterNextCount(const std::string& cameraJson) {
    ASSERT_EQ(controls_.KvxSim_AddCameraAfterNextCount(cameraJson.c_str()), 0) << "invalid camera:\n" << cameraJson;
}

void SimControl::SetFeatureAccess(const char* cameraId, const char* feature, const char* access) {
    ASSERT_EQ(controls_.KvxSim_SetFeatureAccess(cameraId, feature, access), 0)
        << cameraId << " " << feature << " " << access;
}

void SimControl::ClearFaults() { controls_.KvxSim_ClearFaults(); }

std::string SimControl::ReadFeature(const std::string& cameraId, const char* feature, const char* selectorEntry) const {
    char value[kHostTextSize];
    const int32_t status = controls_.KvxSim_ReadFeature(cameraId.c_str(), feature, selectorEntry, value, sizeof value);
    // A failed read comes back as its status in angle brackets, such as "<-1>", so a comparison
    // with an expected value fails and shows why. The buffer is not read then, as it may never
    // have been filled.
    return status == 0 ? std::string(value) : "<" + std::to_string(status) + ">";
}

int32_t SimControl::FireLineEdge(const char* cameraId, const char* line, bool rising) {
    return controls_.KvxSim_FireLineEdge(cameraId, line, rising ? 1 : 0);
}

KvxSimFrameCounters SimControl::FrameCounters(const char* cameraId) const {
    KvxSimFrameCounters counters = {};
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. If the
    // call fails without writing, the caller gets zeros.
    EXPECT_EQ(controls_.KvxSim_ReadFrameCounters(cameraId, &counters), 0) << "no camera " << cameraId;
    return counters;
}

KvxSimCaptureState SimControl::CaptureState(const char* cameraId) const {
    KvxSimCaptureState state = {};
    EXPECT_EQ(controls_.KvxSim_ReadCaptureState(cameraId, &state), 0) << "no camera " << cameraId;
    return state;
}

int32_t SimControl::SetInt(const char* cameraId, const char* feature, int64_t value) {
    return intSet_(controls_.KvxSim_CameraHandle(cameraId), feature, value);
}

int32_t SimControl::SetEnum(const char* cameraId, const char* feature, const char* entry) {
    return enumSet_(controls_.KvxSim_CameraHandle(cameraId), feature, entry);
}

AdapterHost::AdapterHost(const std::string& path) : library_(path) {
    if (!library_.Loaded()) ADD_FAILURE() << "cannot load the adapter " << path;
}

int32_t AdapterHost::GetVideoChannel(int32_t channelID, HostDescriptor& descriptor) {
    return GetVideoChannel(channelID, descriptor.get());
}

int32_t AdapterHost::GetVideoChannel(int32_t channelID, VideoChannelDescriptor* descriptor) {
    // Cleared before each call so that text left by an earlier one is not taken for this one's.
    errorText.Reset();
    return library_.GetVideoChannel(errorText.get(), channelID, descriptor);
}

// For a test that passes its own text pointer; errorText keeps what the last call through it left
// there.
int32_t AdapterHost::GetVideoChannel(char* text, int32_t channelID, VideoChannelDescriptor* descriptor) {
    return library_.GetVideoChannel(text, channelID, descriptor);
}

uint32_t AdapterHost::Release(HostDescriptor& descriptor, int64_t channelID) {
    errorText.Reset();
    // The release function is reached through the descriptor itself, which holds only fill bytes
    // there until a GetVideoChannel call has supplied it.
    return descriptor->ReleaseVideoChannel(errorText.get(), channelID);
}

// Counts lines, not occurrences: a line holding the text twice counts once.
size_t CountContaining(const std::vector<std::string>& lines, const std::string& needle) {
    size_t count = 0;
    for (const std::string& line : lines)
        if (line.find(needle) != std::string::npos) ++count;
    return count;
}

// A negative start means the first line; a start past the end finds nothing and gives -1.
int FindLine(const std::vector<std::string>& lines, const std::string& needle, int from) {
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < lines.size(); ++i)
        if (lines[i].find(needle) != std::string::npos) return static_cast<int>(i);
    return -1;
}

}  // namespace harness

namespace harness {

void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& needles) {
    int from = 0;
    for (const std::string& needle : needles) {
        const int at = FindLine(lines, needle, from);
        if (at < 0) {
            std::string shown;
            for (const std::string& line : lines) shown += "  " + line + "\n";
            ADD_FAILURE() << "expected, after line " << from << ": \"" << needle << "\"\nlines:\n" << shown;
            // Later texts have no meaningful starting point once one is missing, so one failure is
            // reported with all the lines.
            return;
        }
        from = at + 1;
    }
}

}  // namespace harness
