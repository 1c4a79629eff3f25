// aravis_line_rate.cpp - not a test: several gvcam cameras at 1 GigE's line rate at once (119.0
// MB/s of image payload each with 1500-byte packets), straight through Aravis and through the
// adapter and the Aravis SDK home, one path after the other in the same run, on the same
// cameras. Run beside gvcam in a loopback namespace (gige/README.md, bench/run.sh):
//
//   sh tests/gige/with_gvcam.sh build/release/bin/gvcam --width 2048 --height 2048 --rate 28.37
//       --address 127.0.0.1 --address 127.0.0.2 --address 127.0.0.3 --address 127.0.0.4 --
//       build/release/bin/aravis_line_rate [SECONDS [CAMERAS [paced|every-ms]]]  (one command line)
//
// Each path streams from every camera for SECONDS (10 unless given); the adapter's hosts poll
// paced by their images unless `every-ms` is given (see Polling). Loopback is held to 1500-byte
// packets first. Per camera and path it prints the payload rate of complete frames and every
// frame the camera made (its own count, read over GVCP from gvcam's kFramesMade register before
// the start and after the stop) as the host saw it: complete, incomplete, lost (ids never seen
// between, or before the first) and, for the adapter, those still on their way when the host
// stopped, beside Aravis's own counts of the stream; per path the CPU time of each kind of thread
// and how often its threads were woken. Then the figures:
//   gige-line-rate/aravis: RATIO (goal >= 0.98)   the slowest camera against the line rate
//   gige-line-rate/adapter: RATIO (goal >= 0.98)
//   gige-cpu-per-100MBs: RATIO (goal <= 1.1)       the adapter's CPU time (host, adapter and
//                                                  Aravis threads: this process) per 100 MB/s
//                                                  over Aravis alone's
//   gige-cpu-per-100MBs/copying: RATIO (goal <= 1.1) the same over Aravis alone's copying each
//                                                  frame into a host's buffer, as GetImage must
#include <arpa/inet.h>
#include <dirent.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/common_params.h"
#include "host/image_attributes.h"
#include "platform/support/support.h"
#include "tests/aravis/fake_camera_support.h"
#include "tests/harness/host_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLineRate = 119.0e6;         // bytes of payload a second, 1500-byte packets
constexpr uint32_t kFramesMade = 0x00020000;  // gvcam's count of the frames it made
constexpr int kBuffers = 8;                   // as many as the adapter announces for 4 MiB frames

void Fail(const std::string& what) {
    std::fprintf(stderr, "aravis_line_rate: %s\n", what.c_str());
    std::exit(1);
}

// One GVCP READREG of the camera's frame count, from a socket of its own (reads are open to any
// host while the controller holds no exclusive access).
uint32_t FramesMade(const std::string& address) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) Fail("no UDP socket");
    timeval wait = {0, 500000};
    (void)setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in camera = {};
    camera.sin_family = AF_INET;
    camera.sin_port = htons(3956);
    inet_pton(AF_INET, address.c_str(), &camera.sin_addr);
    static uint16_t request = 1;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const uint16_t id = request++;
        uint8_t packet[12] = {0x42, 0x01, 0x00, 0x80, 0x00, 0x04};  // key, ack wanted, READREG, 4 bytes
        packet[6] = uint8_t(id >> 8);
        packet[7] = uint8_t(id);
        for (int b = 0; b < 4; ++b) packet[8 + b] = uint8_t(kFramesMade >> (24 - 8 * b));
        if (sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&camera), sizeof camera) < 0) continue;
        uint8_t ack[64];
        for (;;) {
            const ssize_t n = recv(fd, ack, sizeof ack, 0);
            if (n < 0) break;
            if (n < 12 || ack[0] != 0 || ack[1] != 0 || ack[3] != 0x81 || ack[6] != uint8_t(id >> 8) ||
                ack[7] != uint8_t(id))
                continue;
            close(fd);
            return uint32_t(ack[8]) << 24 | uint32_t(ack[9]) << 16 | uint32_t(ack[10]) << 8 | ack[11];
        }
    }
    close(fd);
    Fail("camera " + address + " does not tell its frame count (not gvcam?)");
    return 0;
}

// Loopback as a 1 GigE link carries packets: at most 1500 bytes. The adapter negotiates the
// largest packet the link takes (loopback's own limit of 64 KiB gave 16400 bytes) where Aravis
// alone streams at the camera's 1500; the paths are compared on the same packets.
void LimitLoopbackTo1500Bytes() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request = {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    request.ifr_mtu = 1500;
    if (fd < 0 || ioctl(fd, SIOCSIFMTU, &request) != 0) Fail("cannot set loopback's MTU to 1500 bytes");
    close(fd);
}

// This process's CPU time (every thread's user and system time), in seconds.
double CpuSeconds() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Every thread of this process by its id: its name, its time on a CPU (the scheduler's own count,
// in nanoseconds) and how often it was put on one (each wake from a sleep or a wait is one).
struct ThreadTimes {
    std::string name;
    uint64_t runNs = 0, slices = 0;
};
std::map<long, ThreadTimes> Threads() {
    std::map<long, ThreadTimes> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return threads;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        const std::string folder = std::string("/proc/self/task/") + task->d_name;
        ThreadTimes t;
        std::ifstream comm(folder + "/comm"), schedstat(folder + "/schedstat");
        uint64_t waitNs = 0;
        if (!std::getline(comm, t.name) || !(schedstat >> t.runNs >> waitNs >> t.slices)) continue;
        threads[std::strtol(task->d_name, nullptr, 10)] = t;
    }
    closedir(tasks);
    return threads;
}

// What the threads of each name did between two looks: a thread that ended meanwhile is not
// counted, one that began is counted from its start.
struct ThreadGroup {
    std::string name;
    int threads = 0;
    double cpuSeconds = 0;
    uint64_t slices = 0;
};
std::vector<ThreadGroup> Between(const std::map<long, ThreadTimes>& before, const std::map<long, ThreadTimes>& after) {
    std::vector<ThreadGroup> groups;
    for (const auto& [tid, now] : after) {
        const auto was = before.find(tid);
        const bool same = was != before.end() && was->second.name == now.name;
        const uint64_t runNs = now.runNs - (same ? was->second.runNs : 0);
        const uint64_t slices = now.slices - (same ? was->second.slices : 0);
        if (runNs == 0) continue;
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const ThreadGroup& g) { return g.name == now.name; });
        if (group == groups.end()) group = groups.insert(groups.end(), ThreadGroup{now.name});
        ++group->threads;
        group->cpuSeconds += double(runNs) / 1e9;
        group->slices += slices;
    }
    std::sort(groups.begin(), groups.end(),
              [](const ThreadGroup& a, const ThreadGroup& b) { return a.cpuSeconds > b.cpuSeconds; });
    return groups;
}

void NameThisThread(const char* name) { (void)pthread_setname_np(pthread_self(), name); }

struct Camera {
    std::string address;
    uint32_t madeBefore = 0, madeAfter = 0;
    uint64_t complete = 0, completeInTime = 0, incomplete = 0, lost = 0, atStop = 0;
    // Aravis's own counts of the camera's stream: frames it completed, gave up, and lost for want
    // of a queued buffer.
    uint64_t arvCompleted = 0, arvFailed = 0, arvUnderruns = 0;
    double seconds = 0;
    uint64_t Made() const { return madeAfter - madeBefore; }
    bool Accounted() const { return Made() == complete + incomplete + lost + atStop; }
};

struct Path {
    const char* name = "";
    std::vector<Camera> cameras;
    double cpuSeconds = 0, seconds = 0;
    uint64_t payload = 0;
    std::vector<ThreadGroup> threads;
    uint64_t Frames() const {
        uint64_t frames = 0;
        for (const Camera& c : cameras) frames += c.completeInTime;
        return frames;
    }
    double Rate(const Camera& c) const { return c.seconds > 0 ? double(c.completeInTime * payload) / c.seconds : 0; }
    double Slowest() const {
        double slowest = 1e300;
        for (const Camera& c : cameras) slowest = std::min(slowest, Rate(c));
        return slowest;
    }
    double Received() const {
        double bytes = 0;
        for (const Camera& c : cameras) bytes += double(c.completeInTime * payload);
        return seconds > 0 ? bytes / seconds : 0;
    }
    // Seconds of CPU a second per 100 MB/s received: the share of one core.
    double CpuPer100MBs() const {
        return Received() > 0 && seconds > 0 ? (cpuSeconds / seconds) / (Received() / 100e6) : 0;
    }
    bool Accounted() const {
        return std::all_of(cameras.begin(), cameras.end(), [](const Camera& c) { return c.Accounted(); });
    }
    void Print() const {
        for (const Camera& c : cameras)
            std::printf("| %s | %s | %.1f | %llu | %llu | %llu | %llu | %llu | %s | %llu / %llu / %llu |\n", name,
                        c.address.c_str(), Rate(c) / 1e6, static_cast<unsigned long long>(c.Made()),
                        static_cast<unsigned long long>(c.complete), static_cast<unsigned long long>(c.incomplete),
                        static_cast<unsigned long long>(c.lost), static_cast<unsigned long long>(c.atStop),
                        c.Accounted() ? "yes" : "NO", static_cast<unsigned long long>(c.arvCompleted),
                        static_cast<unsigned long long>(c.arvFailed), static_cast<unsigned long long>(c.arvUnderruns));
        std::printf("| %s | all | %.1f | CPU %.1f %% of a core, %.1f %% per 100 MB/s | | | | | | |\n", name,
                    Received() / 1e6, 100 * cpuSeconds / seconds, 100 * CpuPer100MBs());
        // Where the time went: each kind of thread's share of a core, and how often its threads
        // were woken a second and a frame.
        std::string byThread;
        for (const ThreadGroup& g : threads) {
            char part[160];
            (void)std::snprintf(part, sizeof part, "%s%s x%d %.2f %% (%.0f wakes/s, %.1f a frame)",
                                byThread.empty() ? "" : ", ", g.name.c_str(), g.threads, 100 * g.cpuSeconds / seconds,
                                double(g.slices) / seconds, Frames() ? double(g.slices) / double(Frames()) : 0.0);
            byThread += part;
        }
        std::printf("| %s | threads | %s | | | | | | | |\n", name, byThread.c_str());
        std::fflush(stdout);
    }
};

// The frame ids Aravis hands on are the 16-bit block ids (never 0); the camera's first block is
// 65000 and its ids count its frames.
uint64_t BlockIdOf(uint64_t frameNumber) { return (65000 + frameNumber - 1) % 0xFFFF + 1; }

// `copy`: each frame also copied into a host's buffer of its own, as GetImage does.
void StraightThroughAravis(Path& path, double seconds, bool copy) {
    const size_t n = path.cameras.size();
    std::vector<ArvCamera*> cameras(n);
    std::vector<ArvStream*> streams(n);
    for (size_t i = 0; i < n; ++i) {
        cameras[i] = arv_camera_new(path.cameras[i].address.c_str(), nullptr);
        if (cameras[i] == nullptr) Fail("Aravis cannot open " + path.cameras[i].address);
        streams[i] = arv_camera_create_stream(cameras[i], nullptr, nullptr, nullptr);
        if (streams[i] == nullptr) Fail("Aravis cannot create a stream");
        path.payload = arv_camera_get_payload(cameras[i], nullptr);
        for (int b = 0; b < kBuffers; ++b) arv_stream_push_buffer(streams[i], arv_buffer_new(path.payload, nullptr));
    }
    for (size_t i = 0; i < n; ++i) {
        path.cameras[i].madeBefore = FramesMade(path.cameras[i].address);
        arv_camera_start_acquisition(cameras[i], nullptr);
    }
    // Counts one buffer; `inTime` while the measured time runs.
    const auto count = [&](Camera& c, ArvBuffer* buffer, uint64_t& next, bool inTime) {
        const uint64_t id = arv_buffer_get_frame_id(buffer);
        while (BlockIdOf(next) != id && next < c.madeBefore + 1000000) {
            ++c.lost;
            ++next;
        }
        ++next;
        if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
            ++c.complete;
            if (inTime) ++c.completeInTime;
        } else {
            ++c.incomplete;
        }
    };
    std::vector<uint64_t> next(n);
    const auto threads0 = Threads();
    const double cpu0 = CpuSeconds();
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::duration<double>(seconds);
    std::vector<std::thread> hosts;
    for (size_t i = 0; i < n; ++i) {
        next[i] = path.cameras[i].madeBefore;
        hosts.emplace_back([&, i] {
            NameThisThread(copy ? "copying host" : "aravis host");
            Camera& c = path.cameras[i];
            std::vector<uint8_t> image(copy ? path.payload : 0);
            while (Clock::now() < end) {
                ArvBuffer* buffer = arv_stream_timeout_pop_buffer(streams[i], 100000);
                if (buffer == nullptr) continue;
                count(c, buffer, next[i], true);
                size_t size = 0;
                const void* data = arv_buffer_get_data(buffer, &size);
                if (copy && data != nullptr) std::memcpy(image.data(), data, std::min(size, image.size()));
                arv_stream_push_buffer(streams[i], buffer);
            }
            // Each camera is stopped by its own host, which keeps taking its frames until the
            // last one made has come (or never will), and only then asks the camera's count.
            arv_camera_stop_acquisition(cameras[i], nullptr);
            while (ArvBuffer* buffer = arv_stream_timeout_pop_buffer(streams[i], 300000)) {
                count(c, buffer, next[i], false);
                arv_stream_push_buffer(streams[i], buffer);
            }
            c.madeAfter = FramesMade(c.address);
            if (next[i] < c.madeAfter) c.lost += c.madeAfter - next[i];
            guint64 completed = 0, failed = 0, underruns = 0;
            arv_stream_get_statistics(streams[i], &completed, &failed, &underruns);
            c.arvCompleted = completed, c.arvFailed = failed, c.arvUnderruns = underruns;
        });
    }
    std::this_thread::sleep_until(end);
    path.cpuSeconds = CpuSeconds() - cpu0;
    path.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    path.threads = Between(threads0, Threads());
    for (std::thread& host : hosts) host.join();
    for (size_t i = 0; i < n; ++i) {
        path.cameras[i].seconds = path.seconds;
        g_object_unref(streams[i]);
        g_object_unref(cameras[i]);
    }
}

// Pixel (0,0) of gvcam's Mono8 picture is its frame number modulo 256.
uint64_t Steps(uint64_t from, uint8_t to) { return (to - from % 256 + 256) % 256; }

// How a host of the adapter waits for its next image: the contract has no wait, the host polls
// GetImageStatus. `kEveryMillisecond` looks every millisecond while the queue is empty (zikhost
// does); `kPaced` sleeps from each image to shortly before the next is due, by the time between
// the images so far, and looks every millisecond from there.
enum class Polling { kEveryMillisecond, kPaced };

void ThroughTheAdapter(Path& path, int width, int height, double seconds, Polling polling) {
    const size_t n = path.cameras.size();
    harness::TestEnvironment env;
    platform::SetEnvironment("KORVEX_HOME", harness::KorvexHome("aravis").c_str());
    std::string addresses;
    for (const Camera& c : path.cameras) addresses += (addresses.empty() ? "" : ",") + c.address;
    platform::SetEnvironment("KVXARV_CAMERA_ADDRESSES", addresses.c_str());
    harness::AdapterHost host;
    std::vector<harness::HostDescriptor> descriptors(n);
    char* text = host.errorText.get();
    for (size_t i = 0; i < n; ++i) {
        const auto channel = static_cast<int32_t>(i);
        if (host.GetVideoChannel(channel, descriptors[i]) != 0 || descriptors[i]->status != 0)
            Fail("the adapter hands out no channel " + std::to_string(i));
        CommonParams params = {};
        params.exposure = 0.001;
        params.acqContinuous = 1;
        params.roiwidth = width;
        params.roiheight = height;
        if (descriptors[i]->SetupCommonParams(text, channel, &params) != 0) Fail(text);
    }
    path.payload = uint64_t(width) * height;
    // Each channel's host fetches from its channel's start on. A start holds the API mutex while
    // the SDK creates the camera's stream (Aravis takes 40 to 120 ms for it), and no other channel
    // can be fetched meanwhile: a host that started all four before fetching any had the first
    // camera's buffers filled (8 frames take 282 ms) and lost the frames after them. So the next
    // channel is started only once every started host has emptied its queue again.
    std::vector<uint64_t> next(n);
    std::vector<std::atomic<uint64_t>> emptied(n);
    std::atomic<bool> measuring{false}, stop{false};
    std::vector<std::thread> hosts;
    const auto fetch = [&](size_t i) {
        NameThisThread("adapter host");
        const VideoChannelDescriptor& d = *descriptors[i].get();
        const auto channel = static_cast<int32_t>(i);
        Camera& c = path.cameras[i];
        char hostText[kHostTextSize] = "";
        std::vector<uint8_t> image(path.payload);
        Clock::time_point last{};
        Clock::duration interval{};  // between two images, smoothed; zero until two came
        while (!stop) {
            uint32_t word = kImageStatusEmpty;
            d.GetImageStatus(hostText, channel, &word);
            if (word != kImageStatusReady) {
                ++emptied[i];
                const Clock::time_point due = last + interval * 9 / 10;
                if (polling == Polling::kPaced && Clock::now() + std::chrono::milliseconds(1) < due)
                    std::this_thread::sleep_until(due);
                else
                    platform::SleepMilliseconds(1);
                continue;
            }
            ImageAttributes attributes = {};
            attributes.layoutLevel = sizeof attributes;
            if (d.GetImageAttributes(hostText, channel, &attributes, &word) != 0 || word != kImageStatusReady) continue;
            if (d.GetImage(hostText, channel, image.data(), &word) != 0 || word != kImageStatusReady) continue;
            const Clock::time_point now = Clock::now();
            if (last != Clock::time_point{})
                interval = interval == Clock::duration{} ? now - last : (interval * 7 + (now - last)) / 8;
            last = now;
            // The frames passed over are lost or incomplete (the adapter gives those back itself).
            c.lost += Steps(next[i], image[0]);
            next[i] += Steps(next[i], image[0]) + 1;
            ++c.complete;
            if (measuring) ++c.completeInTime;
        }
        // Each host stops its own channel; a frame the camera makes after the stop's command (it
        // was already on its way) is counted once the camera has had a frame's time to send it.
        d.StopAcquisition(hostText, channel);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c.madeAfter = FramesMade(c.address);
        if (next[i] < c.madeAfter) c.atStop = c.madeAfter - next[i];
        // The Aravis home serves its stream's counters as features, as the last stream left them.
        const auto counter = [&](const char* feature) -> uint64_t {
            char value[kHostTextSize] = "";
            return d.ReadValue(hostText, channel, feature, value) == 0 ? std::strtoull(value, nullptr, 10) : 0;
        };
        c.arvCompleted = counter("StreamCompletedFrames");
        c.arvFailed = counter("StreamFailedFrames");
        c.arvUnderruns = counter("StreamUnderrunFrames");
    };
    for (size_t i = 0; i < n; ++i) {
        path.cameras[i].madeBefore = FramesMade(path.cameras[i].address);
        next[i] = path.cameras[i].madeBefore;
        if (descriptors[i]->StartAcquisition(text, static_cast<int32_t>(i)) != 0) Fail(text);
        std::vector<uint64_t> before(i + 1);
        for (size_t j = 0; j <= i; ++j) before[j] = emptied[j];
        hosts.emplace_back(fetch, i);
        for (size_t j = 0; j <= i; ++j)
            if (!fakecam::WaitFor([&] { return emptied[j] > before[j]; }, std::chrono::seconds(2)))
                Fail("the host of channel " + std::to_string(j) + " never finds its queue empty");
    }
    const auto threads0 = Threads();
    const double cpu0 = CpuSeconds();
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::duration<double>(seconds);
    measuring = true;
    std::this_thread::sleep_until(end);
    measuring = false;
    path.cpuSeconds = CpuSeconds() - cpu0;
    path.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    path.threads = Between(threads0, Threads());
    stop = true;
    for (std::thread& h : hosts) h.join();
    for (Camera& c : path.cameras) c.seconds = path.seconds;
    for (size_t i = 0; i < n; ++i) host.Release(descriptors[i], static_cast<int64_t>(i));
    // The adapter's stop counts the incomplete frames it gave back; the host saw them as gaps.
    for (const std::string& line : env.LogMessages()) {
        const size_t channelAt = line.find("channelID="), at = line.find("Incomplete=");
        if (line.find("StopAcquisition") == std::string::npos || channelAt == std::string::npos ||
            at == std::string::npos)
            continue;
        const size_t i = std::strtoul(line.c_str() + channelAt + 10, nullptr, 10);
        if (i >= n) continue;
        const uint64_t incomplete = std::strtoull(line.c_str() + at + 11, nullptr, 10);
        Camera& c = path.cameras[i];
        const uint64_t fromGaps = std::min(incomplete, c.lost);
        c.incomplete += fromGaps;
        c.lost -= fromGaps;
        c.atStop -= std::min(c.atStop, incomplete - fromGaps);
        c.incomplete += incomplete - fromGaps;
    }
}

}  // namespace

int main(int argc, char** argv) {
    fakecam::RequireLoopbackOnlyNamespace();
    LimitLoopbackTo1500Bytes();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int count = argc > 2 ? std::atoi(argv[2]) : 4;
    const Polling polling =
        argc > 3 && std::strcmp(argv[3], "every-ms") == 0 ? Polling::kEveryMillisecond : Polling::kPaced;
    Path aravis, copying, adapter;
    aravis.name = "straight through Aravis";
    copying.name = "Aravis, each frame copied";
    adapter.name = "through the adapter";
    for (int i = 0; i < std::max(count, 1); ++i) {
        Camera c;
        c.address = "127.0.0." + std::to_string(i + 1);
        aravis.cameras.push_back(c);
        copying.cameras.push_back(c);
        adapter.cameras.push_back(c);
    }
    gint width = 0, height = 0;
    {
        ArvCamera* probe = arv_camera_new(aravis.cameras[0].address.c_str(), nullptr);
        if (probe == nullptr) Fail("no camera at " + aravis.cameras[0].address);
        arv_camera_get_sensor_size(probe, &width, &height, nullptr);
        std::printf(
            "%d cameras, %d x %d Mono8 at %.2f frames/s, packet size %u bytes, %.0f s a path, the adapter's hosts "
            "polling %s\n",
            count, width, height, arv_camera_get_frame_rate(probe, nullptr),
            arv_camera_gv_get_packet_size(probe, nullptr), seconds,
            polling == Polling::kPaced ? "paced by their images" : "every millisecond");
        g_object_unref(probe);
    }
    std::printf(
        "| path | camera | MB/s complete | made | complete | incomplete | lost | at the stop | accounted | Aravis "
        "completed / failed / underrun |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    StraightThroughAravis(aravis, seconds, false);
    aravis.Print();
    StraightThroughAravis(copying, seconds, true);
    copying.Print();
    ThroughTheAdapter(adapter, width, height, seconds, polling);
    adapter.Print();
    for (const Path* path : {&aravis, &adapter}) {
        uint64_t made = 0, lost = 0, incomplete = 0;
        for (const Camera& c : path->cameras) made += c.Made(), lost += c.lost, incomplete += c.incomplete;
        std::printf(
            "gige-line-rate/%s: %.2f (goal >= 0.98), slowest camera %.1f MB/s, %llu frames made, %llu "
            "incomplete, %llu lost, %s\n",
            path == &aravis ? "aravis" : "adapter", path->Slowest() / kLineRate, path->Slowest() / 1e6,
            static_cast<unsigned long long>(made), static_cast<unsigned long long>(incomplete),
            static_cast<unsigned long long>(lost),
            path->Accounted() ? "every frame accounted for" : "frames NOT accounted for");
    }
    const double ratio = aravis.CpuPer100MBs() > 0 ? adapter.CpuPer100MBs() / aravis.CpuPer100MBs() : 0;
    std::printf(
        "gige-cpu-per-100MBs: %.2f (goal <= 1.1), through the adapter %.1f %% of a core, Aravis alone %.1f "
        "%%, Aravis alone copying each frame into a host's buffer %.1f %%\n",
        ratio, 100 * adapter.CpuPer100MBs(), 100 * aravis.CpuPer100MBs(), 100 * copying.CpuPer100MBs());
    // The same against the floor a host of the adapter cannot go below: GetImage copies every image.
    const double overCopying = copying.CpuPer100MBs() > 0 ? adapter.CpuPer100MBs() / copying.CpuPer100MBs() : 0;
    std::printf("gige-cpu-per-100MBs/copying: %.2f (goal <= 1.1), against Aravis alone copying each frame\n",
                overCopying);
    return 0;
}
