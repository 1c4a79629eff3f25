// The start-up report: the calling program with its trigger model, the elevation line and the
// adapters registered in the host's adapter kit.
#include <filesystem>
#include <regex>

#include "platform/support/registry_edit.h"
#include "platform/support/support.h"
#include "tests/adapter/adapter_fixture.h"
#include "tests/harness/exit_code.h"

using harness::ConfigJson;
using harness::HostDescriptor;
using harness::SimCamera;

namespace {

const std::string kKitKey = "SOFTWARE\\velmira\\ZIK";
constexpr size_t kLogMessageLimit = 1023;
constexpr unsigned kHostTimeoutMs = 30000;

std::string Kit(const std::string& adapter) { return kKitKey + "\\" + adapter; }

// The log as the messages alone, one after the other, as in the file.
std::string LogText(const harness::TestEnvironment& env) {
    static const std::regex kPrefix(R"(\[\d\d:\d\d:\d\d:\d\d\d L\d{5}\] )");
    return std::regex_replace(std::regex_replace(env.RawLog(), kPrefix, ""), std::regex("\r\n"), "\n");
}

// One log entry's message as the log keeps it: cut at the limit, keeping its line end.
std::string Entry(const std::string& message) {
    if (message.size() <= kLogMessageLimit) return message;
    return message.substr(0, kLogMessageLimit - 1) + "\n";
}

// What listAdapters wrote: everything between the elevation line and the next line of the entry.
std::string Listing(const std::string& log) {
    const size_t admin = log.find("GetVideoChannel: Running as admin: ");
    if (admin == std::string::npos) return "<no elevation line>";
    const size_t start = log.find('\n', admin) + 1;
    const size_t end = log.find("GetVideoChannel: Accessing channelID 0...\n", start);
    if (end == std::string::npos) return "<no channel line>";
    return log.substr(start, end - start);
}

class EnvironmentReportTest : public AdapterTest {
protected:
    void SetUp() override { sim.LoadConfiguration(ConfigJson({SimCamera()})); }

    // Starts the adapter, returns the log and shuts the adapter down again.
    std::string StartAndStop() {
        HostDescriptor descriptor;
        EXPECT_EQ(host.GetVideoChannel(0, descriptor), 0);
        const std::string log = LogText(env);
        EXPECT_EQ(host.Release(descriptor, 0), 0u);
        return log;
    }

    static void SetString(const std::string& key, const std::string& name, const std::string& text) {
        ASSERT_TRUE(platform::RegistrySetString(key.c_str(), name.c_str(), text.c_str())) << key << " " << name;
    }
    static void SetDword(const std::string& key, const char* name, uint32_t value) {
        ASSERT_TRUE(platform::RegistrySetDword(key.c_str(), name, value)) << key << " " << name;
    }
    static void SetBytes(const std::string& key, const char* name, uint32_t type, const std::string& bytes) {
        ASSERT_TRUE(platform::RegistrySetValue(key.c_str(), name, type, bytes.data(), bytes.size()))
            << key << " " << name;
    }
};

TEST_F(EnvironmentReportTest, ListsEveryAdapterWithItsStringAndNumberValues) {
    const std::string text1023(1023, 'a');
    const std::string text1024(1024, 'b');
    const std::string name1024 = "b-" + std::string(1022, 'n');
    const std::string unterminated(1024, 'u');
    const uint8_t blob[] = {1, 2, 3};
    // Sub-keys and values in alphabetical order: Wine lists them sorted, the .reg file as made.
    SetDword(Kit("AdapterKorvex"), "EnableLog", 1);
    SetString(Kit("B-Mixed"), "a-text", "hello world");
    ASSERT_TRUE(platform::RegistrySetBinary(Kit("B-Mixed").c_str(), "b-blob", blob, sizeof blob));
    SetDword(Kit("B-Mixed"), "c-number", 4294967295u);
    SetBytes(Kit("B-Mixed"), "d-expand", platform::kRegExpandSz, std::string("%SystemRoot%\\x", 15));
    ASSERT_TRUE(platform::RegistrySetQword(Kit("B-Mixed").c_str(), "e-qword", 7));
    SetString(Kit("C-LongText"), "a-1023", text1023);
    SetString(Kit("C-LongText"), "b-after", "listed");
    SetString(Kit("C-LongText"), "c-1024", text1024);
    SetString(Kit("C-LongText"), "d-never", "not listed");
    SetString(Kit("D-LongName"), "a-first", "1");
    SetString(Kit("D-LongName"), name1024, "too long a name");
    SetString(Kit("D-LongName"), "c-never", "not listed");
    // What lies in the data buffer from the value before must not become a number or text.
    SetString(Kit("E-Unusual"), "a-text", "abcd");
    SetBytes(Kit("E-Unusual"), "b-short-dword", platform::kRegDword, std::string("\x07\x00", 2));
    SetBytes(Kit("E-Unusual"), "c-unterminated", platform::kRegSz, unterminated);
    SetString(Kit("E-Unusual"), "d-after", "seen");
    SetString(Kit("F-Last"), "a-name", "still listed");

    const std::string expected =
        "listAdapters: AdapterKorvex\n"
        "listAdapters:  EnableLog=1\n"
        "listAdapters: B-Mixed\n"
        "listAdapters:  a-text=hello world\n"
        "listAdapters:  c-number=4294967295\n"
        "listAdapters: C-LongText\n" +
        Entry("listAdapters:  a-1023=" + text1023 + "\n") +
        "listAdapters:  b-after=listed\n"
        "listAdapters: D-LongName\n"
        "listAdapters:  a-first=1\n"
        "listAdapters: E-Unusual\n"
        "listAdapters:  a-text=abcd\n" +
        Entry("listAdapters:  c-unterminated=" + unterminated + "\n") +
        "listAdapters:  d-after=seen\n"
        "listAdapters: F-Last\n"
        "listAdapters:  a-name=still listed\n";
    EXPECT_EQ(Listing(StartAndStop()), expected);
}

TEST_F(EnvironmentReportTest, WithoutAdaptersOnlyAMissingKeyIsReported) {
    struct Row {
        const char* name;
        void (*set)();
        const char* listing;
    };
    const Row rows[] = {
        {"no key", [] {}, "listAdapters: Failed to open SOFTWARE\\velmira\\ZIK\n"},
        {"key without sub-keys", [] { platform::RegistryCreateKey(kKitKey.c_str()); }, ""},
        {"key with a value of its own", [] { platform::RegistrySetString(kKitKey.c_str(), "Owner", "x"); }, ""},
    };
    for (const Row& row : rows) {
        platform::RegistryDeleteTree(kKitKey.c_str());
        row.set();
        EXPECT_EQ(Listing(StartAndStop()), row.listing) << row.name;
    }
}

// Restores the rights on a key that a test took away, also when the test fails.
class ReadableAgain {
public:
    explicit ReadableAgain(std::string key) : key_(std::move(key)) {}
    ~ReadableAgain() { platform::RegistrySetReadable(key_.c_str(), true); }

private:
    std::string key_;
};

TEST_F(EnvironmentReportTest, AnAdapterKeyThatCannotBeOpenedIsNamedAndPassedOver) {
    SetDword(Kit("A-Open"), "a", 1);
    SetString(Kit("B-Locked"), "hidden", "x");
    SetString(Kit("C-After"), "b", "listed");
    const ReadableAgain unlock(Kit("B-Locked"));
    if (!platform::RegistrySetReadable(Kit("B-Locked").c_str(), false))
        GTEST_SKIP() << "keys of the .reg file carry no access rights of their own";
    EXPECT_EQ(Listing(StartAndStop()),
              "listAdapters: A-Open\n"
              "listAdapters:  a=1\n"
              "listAdapters: B-Locked\n"
              "listAdapters: Failed to open subkey\n"
              "listAdapters: C-After\n"
              "listAdapters:  b=listed\n");
}

TEST_F(EnvironmentReportTest, AnAdapterNameTooLongForTheBufferEndsTheListing) {
    SetDword(Kit("A-First"), "a", 1);
    if (!platform::RegistryCreateKey(Kit("B-" + std::string(1022, 'n')).c_str()))
        GTEST_SKIP() << "Windows refuses key names of more than 255 characters";
    SetDword(Kit("C-Never"), "c", 1);
    EXPECT_EQ(Listing(StartAndStop()), "listAdapters: A-First\nlistAdapters:  a=1\n");
}

// A host in a process of its own, started from this test program's folder.
class HostProcessTest : public EnvironmentReportTest {
protected:
    void SetUp() override { env.UseConfigFile(ConfigJson({SimCamera()})); }

    static std::string HostPath(const std::string& program) {
        return harness::JoinPath(harness::BinDirectory(), program);
    }
    // Runs the host with RunProcess or RunProcessUnelevated; its exit code, and its log in *log.
    harness::ExitCode RunHost(const std::string& program, std::string* log,
                              platform::ProcessResult (*run)(const std::string&, const std::string&,
                                                             unsigned) = platform::RunProcess) {
        std::error_code ignored;
        std::filesystem::remove(env.LogPath(), ignored);
        const harness::ExitCode result = run(HostPath(program), "end", kHostTimeoutMs);
        *log = LogText(env);
        return result;
    }
    // A host without our rights must still reach its surroundings and write the log: this
    // test's folders are made open to everyone (the machine's own, as on Windows, stay as they are).
    void OpenTheTestFoldersToEveryone() {
        const std::filesystem::path temp(env.TempDir());
        const std::filesystem::path folder = std::filesystem::path(env.LogPath()).parent_path();
        if (folder.string().rfind(temp.string(), 0) != 0) return;
        std::filesystem::create_directories(folder);
        for (std::filesystem::path p = folder; p != temp; p = p.parent_path())
            std::filesystem::permissions(p, std::filesystem::perms::all);
        std::filesystem::permissions(temp, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
    }
};

TEST_F(EnvironmentReportTest, ElevationLineIsWhatTheSystemSaysOfThisProcess) {
    const bool elevated = platform::QueryProcessElevation() == platform::Elevation::kElevated;
    EXPECT_NE(StartAndStop().find(std::string("\nGetVideoChannel: Running as admin: ") + (elevated ? "1" : "0") +
                                  "\nlistAdapters: "),
              std::string::npos);
}

TEST_F(HostProcessTest, AnElevatedHostSaysOneAndTheSameHostWithoutElevationZero) {
    OpenTheTestFoldersToEveryone();
    std::string log;
    const harness::ExitCode dropped = RunHost(ADAPTER_SCENARIO_FILE, &log, platform::RunProcessUnelevated);
    if (dropped == -3) GTEST_SKIP() << "the tests do not run elevated: there is no elevation to drop";
    ASSERT_EQ(dropped, 0);
    EXPECT_NE(log.find("GetVideoChannel: Running as admin: 0\n"), std::string::npos) << log;
    ASSERT_EQ(RunHost(ADAPTER_SCENARIO_FILE, &log), 0);
    EXPECT_NE(log.find("GetVideoChannel: Running as admin: 1\n"), std::string::npos) << log;
}

struct HostRow {
    const char* program;
    const char* version;  // null: the program carries no version resource
    const char* model;
};

TEST_F(HostProcessTest, CallingProgramItsFileVersionAndTriggerModel) {
    const HostRow rows[] = {
        {"host_2_3_0_14.exe", "2.3.0.14", "new"},
        {"host_2_3_0_13.exe", "2.3.0.13", "old"},
        {ADAPTER_SCENARIO_FILE, nullptr, "old"},
    };
    for (const HostRow& row : rows) {
        SCOPED_TRACE(row.program);
        if (row.version && !OnWindows()) continue;  // a Linux program has no version resource
        std::string expected = "CheckTriggerModel: Calling process: " + HostPath(row.program) + "\n";
        if (row.version)
            expected += "CheckTriggerModel: " + std::string(row.program) + " version: " + row.version + "\n";
        expected += "CheckTriggerModel: Using " + std::string(row.model) + " trigger model.\n";
        std::string log;
        ASSERT_EQ(RunHost(row.program, &log), 0);
        // After the SDK folder is known, before its libraries are bound.
        const size_t at = log.find(expected);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_LT(log.find("GetKvxApiPath: KvxAPI path: "), at);
        EXPECT_GT(log.find("InitializeAdapter\n"), at);
    }
}

}  // namespace
