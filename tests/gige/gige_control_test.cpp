// gvcam's control channel spoken to directly over UDP, as a host would, beside a camera of its
// own on 127.0.0.1 (with_gvcam.sh): discovery, the answers to bad accesses, control privilege
// between two hosts, the heartbeat that loses control, the description served from memory; and
// the stream's faults as they reach the wire (WireFaultTest, beside a camera losing packets in
// runs and reordering them).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kCcp = 0x0A00;
constexpr uint32_t kHeartbeatTimeout = 0x0938;

void Put32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}
uint32_t Get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
           at[3];
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

struct Ack {
    uint16_t status = 0xFFFF;  // none came
    std::vector<uint8_t> payload;
};

// One host: a UDP socket of its own, so the camera tells two of them apart by their ports.
class Host {
public:
    Host() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // Bound to loopback's address, as hosts bind to an interface's: the namespace has no route
        // for a broadcast from an unbound socket.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    }
    ~Host() { close(fd_); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Sends one command and waits at most 1 s for the ack with its id and code.
    Ack Send(uint16_t command, const std::vector<uint8_t>& payload, uint32_t to = INADDR_LOOPBACK) {
        const uint16_t id = ++request_;
        std::vector<uint8_t> packet = {0x42,
                                       0x01,
                                       static_cast<uint8_t>(command >> 8),
                                       static_cast<uint8_t>(command),
                                       static_cast<uint8_t>(payload.size() >> 8),
                                       static_cast<uint8_t>(payload.size()),
                                       static_cast<uint8_t>(id >> 8),
                                       static_cast<uint8_t>(id)};
        if (command == 0x0002) {
            packet[6] = packet[7] = 0xFF;
        }
        packet.insert(packet.end(), payload.begin(), payload.end());
        sockaddr_in camera{};
        camera.sin_family = AF_INET;
        camera.sin_port = htons(3956);
        camera.sin_addr.s_addr = htonl(to);
        EXPECT_EQ(sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&camera), sizeof camera),
                  static_cast<ssize_t>(packet.size()));
        Ack ack;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd_, POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) {
                continue;
            }
            uint8_t answer[1024];
            const ssize_t length = recv(fd_, answer, sizeof answer, 0);
            if (length >= 8 && Get16(answer + 2) == command + 1 && Get16(answer + 6) == Get16(packet.data() + 6)) {
                ack.status = Get16(answer);
                ack.payload.assign(answer + 8, answer + 8 + std::min<size_t>(Get16(answer + 4), length - 8));
                return ack;
            }
        }
        return ack;
    }
    Ack ReadReg(uint32_t address) {
        std::vector<uint8_t> payload(4);
        Put32(payload.data(), address);
        return Send(0x0080, payload);
    }
    uint16_t WriteReg(uint32_t address, uint32_t value) {
        std::vector<uint8_t> payload(8);
        Put32(payload.data(), address);
        Put32(payload.data() + 4, value);
        return Send(0x0082, payload).status;
    }
    Ack ReadMem(uint32_t address, uint32_t count) {
        std::vector<uint8_t> payload(8, 0);
        Put32(payload.data(), address);
        Put32(payload.data() + 4, count);
        return Send(0x0084, payload);
    }

private:
    int fd_ = -1;
    uint16_t request_ = 100;
};

TEST(ControlTest, DiscoveryByBroadcastNamesTheCamerasAddress) {
    Host host;
    const Ack ack = host.Send(0x0002, {}, INADDR_BROADCAST);
    ASSERT_EQ(ack.status, 0);
    ASSERT_EQ(ack.payload.size(), 0xF8u);
    EXPECT_EQ(Get32(ack.payload.data() + 0x24), INADDR_LOOPBACK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ack.payload.data() + 0xD8)), "GVC7F000001");
}

TEST(ControlTest, BadAccessesAreAnsweredWithTheirStatus) {
    Host host;
    ASSERT_EQ(host.WriteReg(kCcp, 2), 0);
    struct Case {
        const char* what;
        uint16_t status;
    };
    const Case cases[] = {
        {"read of no register", host.ReadReg(0x00F00000).status},
        {"unaligned read", host.ReadReg(0x0A02).status},
        {"write of a read-only register", host.WriteReg(0x0000, 1)},
        {"write of no register", host.WriteReg(0x00F00000, 1)},
        {"width beyond the sensor", host.WriteReg(0x00010000, 100000)},
        {"an unknown pixel format", host.WriteReg(0x00010010, 0x12345678)},
        {"memory read past the description", host.ReadMem(0x00200000, 16).status},
        {"an unknown command", host.Send(0x0100, {0, 0, 0, 0}).status},
    };
    const uint16_t expected[] = {0x8003, 0x8005, 0x8004, 0x8003, 0x8002, 0x8002, 0x8003, 0x8001};
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].status, expected[i]) << cases[i].what;
    }
    EXPECT_EQ(host.WriteReg(kCcp, 0), 0);
}

TEST(ControlTest, OnlyTheControllerWritesUntilItsHeartbeatStops) {
    Host first;
    Host second;
    ASSERT_EQ(first.WriteReg(kHeartbeatTimeout, 1000), 0);  // open: anyone may write
    ASSERT_EQ(first.WriteReg(kCcp, 2), 0);
    EXPECT_EQ(second.WriteReg(kCcp, 2), 0x8006);
    EXPECT_EQ(second.WriteReg(0x00010000, 320), 0x8006);
    const Ack watched = second.ReadReg(kCcp);  // reads stay open to others
    ASSERT_EQ(watched.status, 0);
    EXPECT_EQ(Get32(watched.payload.data()), 2u);
    // The controller's reads keep its control alive past the timeout...
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(first.ReadReg(kCcp).status, 0);
    }
    EXPECT_EQ(second.WriteReg(kCcp, 2), 0x8006);
    // ...and its silence loses it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    const Ack lost = second.ReadReg(kCcp);
    ASSERT_EQ(lost.status, 0);
    EXPECT_EQ(Get32(lost.payload.data()), 0u);
    EXPECT_EQ(second.WriteReg(kCcp, 2), 0);
    EXPECT_EQ(first.WriteReg(kCcp, 0), 0x8006);
    EXPECT_EQ(second.WriteReg(kHeartbeatTimeout, 3000), 0);
    EXPECT_EQ(second.WriteReg(kCcp, 0), 0);
}

TEST(ControlTest, TheFirstUrlLeadsToTheWholeDescription) {
    Host host;
    const Ack url = host.ReadMem(0x0200, 512);
    ASSERT_EQ(url.status, 0);
    const std::string text(reinterpret_cast<const char*>(url.payload.data() + 4));
    unsigned address = 0;
    unsigned length = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "Local:gvcam.xml;%x;%x", &address, &length), 2) << text;
    std::string xml;
    for (unsigned at = 0; at < length; at += 512) {
        // As hosts read it: 512 bytes at a time, the last read rounded up to a whole word.
        const unsigned count = std::min(512u, (length - at + 3) / 4 * 4);
        const Ack part = host.ReadMem(address + at, count);
        ASSERT_EQ(part.status, 0) << "at " << at;
        xml.append(reinterpret_cast<const char*>(part.payload.data() + 4), std::min(count, length - at));
    }
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    EXPECT_NE(xml.find("</RegisterDescription>\n"), std::string::npos);
    for (const char* feature : {"\"Width\"", "\"PixelFormat\"", "\"PayloadSize\"", "\"AcquisitionStart\"",
                                "\"TLParamsLocked\"", "\"GevSCPSPacketSize\"", "\"TriggerSoftware\""}) {
        EXPECT_NE(xml.find(feature), std::string::npos) << feature;
    }
}

// The camera runs with --width 64 --height 64 --packet-size 576 --loss 10 --loss-burst 4
// --reorder 20: each frame is its leader, 8 payload packets of 540 bytes and its trailer. Whatever
// the machine's pace, the seeded faults fall on the same packets, and loopback loses none of this
// trickle: every run of lost packets is a whole number of bursts of 4, and packets come after
// their successors, each once.
TEST(WireFaultTest, LossesComeInRunsOfTheBurstAndNeighboursSwapped) {
    constexpr uint32_t kPacketsPerFrame = 10;
    constexpr uint32_t kFrames = 60;
    Host host;
    const int stream = socket(AF_INET, SOCK_DGRAM, 0);
    const int buffer = 4 << 20;
    setsockopt(stream, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(stream, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    socklen_t length = sizeof local;
    ASSERT_EQ(getsockname(stream, reinterpret_cast<sockaddr*>(&local), &length), 0);
    ASSERT_EQ(host.WriteReg(kCcp, 2), 0);
    ASSERT_EQ(host.WriteReg(0x0D18, INADDR_LOOPBACK), 0);  // the stream's destination, packet size, port
    ASSERT_EQ(host.WriteReg(0x0D04, 576), 0);
    ASSERT_EQ(host.WriteReg(0x0D00, ntohs(local.sin_port)), 0);
    ASSERT_EQ(host.WriteReg(0x0001001C, 1), 0);  // AcquisitionStart

    // (block, packet) in the order they came, until kFrames blocks were seen or 20 s passed.
    std::vector<std::pair<uint32_t, uint32_t>> arrived;
    std::set<uint32_t> blocks;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto heartbeat = std::chrono::steady_clock::now();
    while (blocks.size() < kFrames && std::chrono::steady_clock::now() < deadline) {
        if (std::chrono::steady_clock::now() - heartbeat > std::chrono::milliseconds(500)) {
            (void)host.ReadReg(kCcp);  // the controller's heartbeat
            heartbeat = std::chrono::steady_clock::now();
        }
        pollfd wait{stream, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0) {
            continue;
        }
        uint8_t packet[1024];
        if (recv(stream, packet, sizeof packet, 0) >= 8) {
            arrived.emplace_back(Get16(packet + 2), Get32(packet + 4) & 0xFFFFFF);
            blocks.insert(Get16(packet + 2));
        }
    }
    EXPECT_EQ(host.WriteReg(0x00010020, 1), 0);  // AcquisitionStop
    EXPECT_EQ(host.WriteReg(kCcp, 0), 0);
    close(stream);
    ASSERT_EQ(blocks.size(), kFrames);

    // Each once, and the swaps: a packet right after one of its block with a higher id.
    std::set<std::pair<uint32_t, uint32_t>> distinct(arrived.begin(), arrived.end());
    EXPECT_EQ(distinct.size(), arrived.size()) << "a packet came twice";
    unsigned swapped = 0;
    for (size_t i = 1; i < arrived.size(); ++i) {
        swapped += arrived[i].first == arrived[i - 1].first && arrived[i].second < arrived[i - 1].second ? 1 : 0;
    }
    // About a fifth of the packets, a few of them lost.
    EXPECT_GT(swapped, kFrames * kPacketsPerFrame / 10);
    EXPECT_LT(swapped, kFrames * kPacketsPerFrame / 3);

    // The runs of lost packets over the blocks between the first and the last seen (whose edges
    // the capture may have cut), in the order they were sent.
    const uint32_t first = *blocks.begin();
    const uint32_t last = *blocks.rbegin();
    std::vector<unsigned> runs;
    unsigned run = 0;
    bool edge = true;  // a run that starts at the window's start is cut
    for (uint32_t block = first + 1; block < last; ++block) {
        for (uint32_t id = 0; id < kPacketsPerFrame; ++id) {
            if (distinct.count({block, id}) == 0) {
                ++run;
                continue;
            }
            if (run > 0 && !edge) {
                runs.push_back(run);
            }
            run = 0;
            edge = false;
        }
    }
    EXPECT_GE(runs.size(), 5u);
    unsigned lost = 0;
    for (const unsigned r : runs) {
        EXPECT_EQ(r % 4, 0u) << "a run of " << r << " lost packets";
        lost += r;
    }
    // About a tenth of the packets.
    EXPECT_GT(lost, kFrames * kPacketsPerFrame / 25);
    EXPECT_LT(lost, kFrames * kPacketsPerFrame / 4);
}

}  // namespace
