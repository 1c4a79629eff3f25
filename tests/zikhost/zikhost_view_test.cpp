// zikhost view through a plain HTTP client, natively and under Wine: the page and a frame that
// decodes to the simulated scene, every request refused without the token or under another Host
// name, and --listen values that are no address. The page in a real browser is
// view_browser_test.py's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>

#include "platform/platform.h"
#include "tests/harness/host_harness.h"
#include "tests/harness/sim_configs.h"
#include "tests/zikhost/http_get.h"
#include "tests/zikhost/jpeg_reader.h"
#include "tests/zikhost/zikhost_runner.h"

using zikhost_test::HttpAnswer;
using zikhost_test::HttpRequestTo;
using zikhost_test::RunZikhost;
using zikhost_test::Shown;

namespace {

constexpr int kWidth = 256;  // every row of a frame is the same ramp: byte i is (frame ID + i) mod 256
constexpr int kHeight = 16;

std::string ViewConfig(const std::string& pixelFormat = "Mono8") {
    harness::FrameCamera camera;
    camera.width = kWidth;
    camera.height = kHeight;
    camera.pixelFormat = pixelFormat;
    camera.trigger.clear();
    camera.capture = R"("frameRate": 50)";
    return harness::ConfigJson({harness::ToSimCamera(camera)});
}

class ZikhostViewTest : public ::testing::Test {
protected:
    void SetUp() override { env.UseConfigFile(ViewConfig()); }

    // Starts the view and reads its address; false when it printed none in time.
    bool StartView(const std::string& options = "") {
        view = std::make_unique<zikhost_test::BackgroundRun>(env, "view 0 " + options + "--out " + env.TempDir());
        if (!view->Started()) return false;
        const std::regex address(R"(http://[^/\s]+:(\d+)/\?token=([0-9a-f]{32}))");
        for (int wait = 0; wait < 3000; ++wait) {
            std::smatch found;
            const std::string printed = view->OutputSoFar();
            if (std::regex_search(printed, found, address)) {
                port = static_cast<uint16_t>(std::atoi(found[1].str().c_str()));
                token = found[2];
                return true;
            }
            platform::SleepMilliseconds(10);
        }
        return false;
    }

    // The first frame, waited for by the server as the page waits for each next one.
    HttpAnswer FirstFrame() const {
        HttpAnswer frame;
        for (int attempt = 0; attempt < 30 && frame.status != 200; ++attempt)
            frame = HttpRequestTo(port, "GET", "/frame.jpg?after=0&token=" + token);
        return frame;
    }

    // The status's histogram: one list of 256 counts per channel of the frame shown last.
    std::vector<std::vector<long>> Histogram() const {
        const std::string status = HttpRequestTo(port, "GET", "/status?token=" + token).body;
        std::vector<std::vector<long>> channels;
        const size_t begin = status.find("\"histogram\":[");
        if (begin == std::string::npos) return channels;
        const std::string lists = status.substr(begin, status.find("]]", begin) + 2 - begin);
        const std::regex list(R"(\[([0-9,]+)\])"), number(R"(\d+)");
        for (std::sregex_iterator l(lists.begin(), lists.end(), list), end; l != end; ++l) {
            const std::string counts = (*l)[1];
            channels.emplace_back();
            for (std::sregex_iterator n(counts.begin(), counts.end(), number); n != end; ++n)
                channels.back().push_back(std::atol(n->str().c_str()));
        }
        return channels;
    }

    std::string Describe(const HttpAnswer& answer) const {
        return "status " + std::to_string(answer.status) + " " + answer.error + "\n" + answer.body.substr(0, 300);
    }

    harness::TestEnvironment env;
    std::unique_ptr<zikhost_test::BackgroundRun> view;  // stopped at the end: Wine delivers no Ctrl-C
    uint16_t port = 0;
    std::string token;
};

TEST_F(ZikhostViewTest, ThePageLoadsAndAFrameOfTheSceneArrives) {
    ASSERT_TRUE(StartView()) << view->StartFailure() << view->OutputSoFar();
    const HttpAnswer page = HttpRequestTo(port, "GET", "/?token=" + token);
    ASSERT_EQ(page.status, 200) << Describe(page);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<title>zikhost live view</title>"), std::string::npos);
    // The page's own files are asked for with the token it was opened with.
    EXPECT_NE(page.body.find("view.js?token=" + token), std::string::npos);
    EXPECT_EQ(HttpRequestTo(port, "GET", "/view.js?token=" + token).status, 200);

    const HttpAnswer frame = FirstFrame();
    ASSERT_EQ(frame.status, 200) << Describe(frame);
    EXPECT_EQ(frame.contentType, "image/jpeg");
    const zikhost_test::DecodedJpeg image = zikhost_test::DecodeJpegAsGrey(frame.body);
    ASSERT_TRUE(image.ok) << image.failure;
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    // The ramp, as far as JPEG keeps it: the wrap from 255 to 0 blurs, so values near it do not count.
    const int row = kHeight / 2;
    const int start = (image.grey[row * kWidth + 128] + 128) % 256;
    int wrong = 0;
    for (int x = 0; x < kWidth; ++x) {
        const int expected = (start + x) % 256;
        if (expected >= 16 && expected <= 240 && std::abs(image.grey[row * kWidth + x] - expected) > 6) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "pixels off the ramp from " << start;

    const HttpAnswer status = HttpRequestTo(port, "GET", "/status?token=" + token);
    ASSERT_EQ(status.status, 200) << Describe(status);
    EXPECT_NE(status.body.find("\"width\":256"), std::string::npos) << status.body.substr(0, 300);
    // The ramp has every grey value equally often: 256 x 16 pixels, 16 of each.
    EXPECT_EQ(Histogram(), std::vector<std::vector<long>>(1, std::vector<long>(256, kHeight)));
}

TEST_F(ZikhostViewTest, AColourFrameHasAHistogramPerChannel) {
    env.UseConfigFile(ViewConfig("RGB8"));
    ASSERT_TRUE(StartView()) << view->StartFailure() << view->OutputSoFar();
    ASSERT_EQ(FirstFrame().status, 200);
    // Byte i is (n + i) mod 256, so red, green and blue each take every value 16 times.
    EXPECT_EQ(Histogram(), std::vector<std::vector<long>>(3, std::vector<long>(256, kHeight)));
}

TEST_F(ZikhostViewTest, EveryRequestWithoutTheTokenOrUnderAnotherHostIsRefused) {
    ASSERT_TRUE(StartView()) << view->StartFailure() << view->OutputSoFar();
    const std::string self = "127.0.0.1:" + std::to_string(port);
    struct Case {
        const char* name;
        std::string method, target, host, refusal;
    } const cases[] = {
        {"page without token", "GET", "/", self, "carries no token"},
        {"frame with a wrong token", "GET", "/frame.jpg?token=" + std::string(32, '0'), self,
         "not the one zikhost printed"},
        {"a token one digit short", "GET", "/status?token=" + token.substr(1), self, "not the one zikhost printed"},
        {"a one-digit prefix of the token", "GET", "/status?token=" + token.substr(0, 1), self,
         "not the one zikhost printed"},
        {"the token and one digit more", "GET", "/status?token=" + token + "0", self, "not the one zikhost printed"},
        {"a rebound name", "GET", "/?token=" + token, "rebound.test:" + std::to_string(port),
         "names the host \"rebound.test:"},
        {"localhost without the port", "GET", "/?token=" + token, "localhost", "names the host \"localhost\""},
        {"another port", "GET", "/?token=" + token, "127.0.0.1:1", "answers only to " + self},
        {"a write without token", "POST", "/feature?name=Width&value=64", self, "carries no token"},
        {"a stop from another site", "POST", "/acquisition?run=0", "rebound.test", "names the host"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = HttpRequestTo(port, c.method, c.target, c.host);
        EXPECT_EQ(answer.status, 403) << c.name << ": " << Describe(answer);
        EXPECT_NE(answer.body.find(c.refusal), std::string::npos) << c.name << ": " << answer.body;
    }
    // The names a user types for this address pass.
    for (const std::string& host : {self, "localhost:" + std::to_string(port)}) {
        const HttpAnswer answer = HttpRequestTo(port, "GET", "/status?token=" + token, host);
        EXPECT_EQ(answer.status, 200) << host << ": " << Describe(answer);
    }
    // None of them touched the camera: its width is as configured, and the acquisition still runs.
    const HttpAnswer status = HttpRequestTo(port, "GET", "/status?token=" + token);
    EXPECT_NE(status.body.find("\"running\":true"), std::string::npos) << status.body.substr(0, 300);
    EXPECT_EQ(harness::CountContaining(env.JournalFileLines(), "\"Width\", 64"), 0);
}

// The status until `holds` says yes of it, asked again for at most about 10 s.
std::string StatusOnce(uint16_t port, const std::string& token) {
    return HttpRequestTo(port, "GET", "/status?token=" + token).body;
}

std::string StatusWhen(uint16_t port, const std::string& token, const std::function<bool(const std::string&)>& holds) {
    std::string status;
    for (int attempt = 0; attempt < 500; ++attempt) {
        status = StatusOnce(port, token);
        if (holds(status)) return status;
        platform::SleepMilliseconds(20);
    }
    return status;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The width of the newest frames, once it is `width`, asked again for at most about 10 s; else the
// last one seen.
int FrameWidthBecomes(uint16_t port, const std::string& token, int width) {
    int seen = 0;
    for (int attempt = 0; attempt < 500 && seen != width; ++attempt) {
        const HttpAnswer frame = HttpRequestTo(port, "GET", "/frame.jpg?after=0&token=" + token);
        if (frame.status == 200) seen = zikhost_test::DecodeJpegAsGrey(frame.body).width;
        if (seen != width) platform::SleepMilliseconds(20);
    }
    return seen;
}

TEST_F(ZikhostViewTest, StopAnswersOnceTheCameraStoppedAndAWriteRightAfterItComesAfterTheStop) {
    ASSERT_TRUE(StartView()) << view->OutputSoFar();
    ASSERT_EQ(FirstFrame().status, 200);
    const HttpAnswer stop = HttpRequestTo(port, "POST", "/acquisition?run=0&token=" + token);
    EXPECT_EQ(stop.body, R"({"ok":true,"text":"stopped"})");
    // Stopped, so the camera takes a new image size at once; the next start has buffers of it.
    const HttpAnswer write = HttpRequestTo(port, "POST", "/feature?name=Width&value=128&token=" + token);
    EXPECT_TRUE(Has(write.body, R"("ok":true)")) << write.body;
    EXPECT_TRUE(Has(StatusOnce(port, token), R"("state":"stopped")"));
    harness::ExpectInOrder(env.JournalFileLines(),
                           {"\"AcquisitionStart\") -> 0", "\"AcquisitionStop\") -> 0", "\"Width\", 128) -> 0"});
    const HttpAnswer start = HttpRequestTo(port, "POST", "/acquisition?run=1&token=" + token);
    EXPECT_EQ(start.body, R"({"ok":true,"text":"started"})");
    EXPECT_EQ(FrameWidthBecomes(port, token, 128), 128);
    EXPECT_TRUE(Has(StatusOnce(port, token), R"("state":"running")"));
}

// A figure of the status's "adapter" object; -1 when it has none of that name.
long AdapterFigure(const std::string& status, const std::string& name) {
    const size_t object = status.find("\"adapter\":{");
    if (object == std::string::npos) return -1;
    const std::string adapter = status.substr(object, status.find('}', object) - object);
    const size_t at = adapter.find("\"" + name + "\":");
    return at == std::string::npos ? -1L : std::atol(adapter.c_str() + at + name.size() + 3);
}

TEST_F(ZikhostViewTest, AfterAStopAndAStartTheSummaryHoldsTheAdaptersCountsOfBothStarts) {
    ASSERT_TRUE(StartView("--seconds 1.5 ")) << view->OutputSoFar();
    ASSERT_EQ(FirstFrame().status, 200);
    // The adapter counts its frames when the acquisition stops: none before, the stop's after it,
    // beside the frames zikhost received and those lost.
    EXPECT_TRUE(
        Has(StatusOnce(port, token), R"("adapter":{"whyNot":"the adapter counts its frames at a stop; none yet"})"));
    EXPECT_EQ(HttpRequestTo(port, "POST", "/acquisition?run=0&token=" + token).body, R"({"ok":true,"text":"stopped"})");
    const std::string stopped = StatusOnce(port, token);
    SCOPED_TRACE(stopped.substr(0, 500));
    EXPECT_EQ(AdapterFigure(stopped, "stops"), 1);
    EXPECT_GT(AdapterFigure(stopped, "received"), 0);
    EXPECT_EQ(AdapterFigure(stopped, "received"),
              AdapterFigure(stopped, "complete") + AdapterFigure(stopped, "incomplete"));
    const size_t framesAt = stopped.find("\"frames\":");
    ASSERT_NE(framesAt, std::string::npos);
    EXPECT_GE(AdapterFigure(stopped, "complete"), std::atol(stopped.c_str() + framesAt + 9));
    EXPECT_GE(AdapterFigure(stopped, "lost"), 0);
    EXPECT_TRUE(Has(stopped, "\"lost\":"));
    EXPECT_EQ(HttpRequestTo(port, "POST", "/acquisition?run=1&token=" + token).body, R"({"ok":true,"text":"started"})");
    const zikhost_test::Run run = view->Finish(60000);
    SCOPED_TRACE(Shown(run));
    ASSERT_EQ(run.exitCode, 0);
    const int first = harness::FindLine(run.OutputLines(), "channel 0: ", 1);
    const int last = harness::FindLine(run.OutputLines(), "adapter: ");
    ASSERT_GE(first, 1);
    ASSERT_GE(last, first);
    long frames = 0;
    unsigned received = 0, complete = 0, incomplete = 0;
    ASSERT_EQ(std::sscanf(run.OutputLines()[first].c_str(), "channel 0: %ld frame(s)", &frames), 1);
    ASSERT_EQ(std::sscanf(run.OutputLines()[last].c_str(), "adapter: %u frame(s) received, %u complete, %u incomplete",
                          &received, &complete, &incomplete),
              3);
    EXPECT_NE(run.OutputLines()[last].find("(the sum of its 2 stop lines in this run's log)"), std::string::npos);
    // Every frame zikhost took came through the adapter in one of the two starts.
    EXPECT_GE(complete, static_cast<unsigned>(frames));
}

TEST_F(ZikhostViewTest, AWriteOfTheImageSizeWhileStreamingIsRefusedOrAppliedAsStopWriteStart) {
    ASSERT_TRUE(StartView()) << view->OutputSoFar();
    ASSERT_EQ(FirstFrame().status, 200);
    const HttpAnswer refused = HttpRequestTo(port, "POST", "/feature?name=Width&value=128&token=" + token);
    EXPECT_TRUE(Has(refused.body, R"("ok":false)")) << refused.body;
    EXPECT_TRUE(Has(refused.body, "changes the size of the camera's images")) << refused.body;
    EXPECT_TRUE(Has(refused.body, R"("restartOffered":true)")) << refused.body;
    EXPECT_EQ(harness::CountContaining(env.JournalFileLines(), "\"Width\", 128"), 0u);
    // The frames go on at the old size.
    const auto framesOf = [](const std::string& status) {
        const size_t at = status.find("\"frames\":");
        return at == std::string::npos ? -1L : std::atol(status.c_str() + at + 9);
    };
    const long before = framesOf(StatusOnce(port, token));
    const std::string going = StatusWhen(port, token, [&](const std::string& s) { return framesOf(s) > before + 2; });
    EXPECT_GT(framesOf(going), before + 2) << going.substr(0, 400);
    EXPECT_EQ(FrameWidthBecomes(port, token, 256), 256);

    const HttpAnswer applied = HttpRequestTo(port, "POST", "/feature?name=Width&value=128&restart=1&token=" + token);
    EXPECT_TRUE(Has(applied.body, R"("ok":true)")) << applied.body;
    EXPECT_TRUE(Has(applied.body, "Width = 128 (stopped, written, started again)")) << applied.body;
    harness::ExpectInOrder(env.JournalFileLines(),
                           {"\"AcquisitionStop\") -> 0", "\"Width\", 128) -> 0", "\"AcquisitionStart\") -> 0"});
    EXPECT_EQ(FrameWidthBecomes(port, token, 128), 128);
}

TEST_F(ZikhostViewTest, ACameraThatSendsNoFramesIsShownAsSuchAndEndsNothing) {
    // A wait for each image far shorter than the time without frames: the view waits on.
    ASSERT_TRUE(StartView("--timeout 0.2 ")) << view->OutputSoFar();
    ASSERT_EQ(FirstFrame().status, 200);
    // From its next start the camera waits for a software trigger that never comes.
    EXPECT_EQ(HttpRequestTo(port, "POST", "/acquisition?run=0&token=" + token).body, R"({"ok":true,"text":"stopped"})");
    const HttpAnswer trigger = HttpRequestTo(port, "POST", "/feature?name=TriggerMode&value=On&token=" + token);
    EXPECT_TRUE(Has(trigger.body, R"("ok":true)")) << trigger.body;
    EXPECT_EQ(HttpRequestTo(port, "POST", "/acquisition?run=1&token=" + token).body, R"({"ok":true,"text":"started"})");
    const std::string quiet = StatusWhen(port, token, [](const std::string& s) { return Has(s, "no frames for "); });
    EXPECT_TRUE(Has(quiet, R"("noFrames":"no frames for )")) << quiet.substr(0, 600);
    EXPECT_TRUE(Has(quiet, R"("state":"running")")) << quiet.substr(0, 600);
    EXPECT_TRUE(Has(quiet, R"("framesPerSecond":0)")) << quiet.substr(0, 600);
    // Still there to be stopped: a stop is answered, and so is a start.
    EXPECT_EQ(HttpRequestTo(port, "POST", "/acquisition?run=0&token=" + token).body, R"({"ok":true,"text":"stopped"})");
    const std::string stopped = StatusOnce(port, token);
    EXPECT_TRUE(Has(stopped, "the acquisition is stopped") || !Has(stopped, "noFrames")) << stopped.substr(0, 600);
}

TEST_F(ZikhostViewTest, ASnapshotIsOfTheNewestFrameThoughNoPageWatches) {
    ASSERT_TRUE(StartView()) << view->OutputSoFar();
    ASSERT_EQ(FirstFrame().status, 200);
    long numbers[2] = {0, 0};
    for (long& number : numbers) {
        const HttpAnswer snapshot = HttpRequestTo(port, "POST", "/snapshot?token=" + token);
        const size_t at = snapshot.body.find("\"frame ");
        ASSERT_NE(at, std::string::npos) << snapshot.body;
        number = std::atol(snapshot.body.c_str() + at + 7);
    }
    EXPECT_GT(numbers[0], 1);
    EXPECT_GT(numbers[1], numbers[0]);
}

TEST_F(ZikhostViewTest, HalfSentRequestsAndClientsThatNeverReadDoNotLockThePageOut) {
    ASSERT_TRUE(StartView()) << view->OutputSoFar();
    ASSERT_EQ(FirstFrame().status, 200);
    std::vector<std::unique_ptr<zikhost_test::RawConnection>> others;
    // 40 that send half a header and no more (no token or Host needed for that).
    for (int i = 0; i < 40; ++i) {
        others.push_back(std::make_unique<zikhost_test::RawConnection>(port));
        ASSERT_TRUE(others.back()->Connected());
        others.back()->Send("GET /status HTTP/1.1\r\nHost: 127.0.0.1:");
    }
    // 40 that ask for frames again and again and never read an answer.
    std::string asked;
    for (int i = 0; i < 50; ++i)
        asked += "GET /frame.jpg?after=0&token=" + token + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                 "\r\n\r\n";
    for (int i = 0; i < 40; ++i) {
        others.push_back(std::make_unique<zikhost_test::RawConnection>(port));
        ASSERT_TRUE(others.back()->Connected());
        others.back()->Send(asked);
    }
    // The page is still answered, more than once.
    for (int i = 0; i < 3; ++i) {
        const HttpAnswer status = HttpRequestTo(port, "GET", "/status?token=" + token);
        EXPECT_EQ(status.status, 200) << Describe(status);
        EXPECT_EQ(FirstFrame().status, 200);
    }
}

TEST_F(ZikhostViewTest, AConnectionThatNeverFinishesItsRequestIsClosed) {
    ASSERT_TRUE(StartView()) << view->OutputSoFar();
    zikhost_test::RawConnection half(port);
    ASSERT_TRUE(half.Connected());
    ASSERT_TRUE(half.Send("GET /status HTTP/1.1\r\nHost: 127.0.0.1:"));
    // The header's deadline is 5 s; the connection is closed by then, not held for ever.
    EXPECT_TRUE(half.ClosedWithin(30000));
}

TEST_F(ZikhostViewTest, ListeningOnEveryAddressAnswersToEveryAddressOfThisMachineAndNoName) {
    ASSERT_TRUE(StartView("--listen 0.0.0.0:0 ")) << view->OutputSoFar();
    const std::string at = ":" + std::to_string(port);
    for (const std::string& host : {"127.0.0.1" + at, "[::1]" + at}) {
        const HttpAnswer answer = HttpRequestTo(port, "GET", "/status?token=" + token, host);
        EXPECT_EQ(answer.status, 200) << host << ": " << Describe(answer);
    }
    for (const std::string& host : {"rebound.test" + at, std::string("127.0.0.1:1"), std::string("127.0.0.1")}) {
        const HttpAnswer answer = HttpRequestTo(port, "GET", "/status?token=" + token, host);
        EXPECT_EQ(answer.status, 403) << host << ": " << Describe(answer);
    }
}

TEST_F(ZikhostViewTest, AfterItsSecondsTheViewStopsReleasesAndSumsUp) {
    const zikhost_test::Run run = RunZikhost(env, "view 0 --seconds 0.5");
    SCOPED_TRACE(Shown(run));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(harness::FindLine(run.OutputLines(), "live view of channel 0: http://127.0.0.1:"), 0);
    EXPECT_GE(harness::FindLine(run.OutputLines(), "channel 0: ", 1), 1);  // the summary
    const std::vector<std::string> journal = env.JournalFileLines();
    harness::ExpectInOrder(journal, {"\"AcquisitionStart\") -> 0", "\"AcquisitionStop\") -> 0", "KvxCameraClose("});
}

TEST_F(ZikhostViewTest, ListenValuesThatAreNoAddressAreBadUsage) {
    const char* const listens[] = {"127.0.0.1", "127.0.0.1:99999", "127.0.0.1:http", "localhost:0", "[::1:0"};
    for (const char* listen : listens) {
        const zikhost_test::Run run = RunZikhost(env, std::string("view 0 --listen ") + listen);
        EXPECT_EQ(run.exitCode, 2) << listen << "\n" << Shown(run);
        EXPECT_NE(run.errors.find("--listen"), std::string::npos) << listen << "\n" << Shown(run);
    }
}

}  // namespace
