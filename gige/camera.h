// One simulated GigE Vision camera on one IPv4 address: its control channel (GVCP on UDP 3956:
// discovery, register and memory access, control privilege and heartbeat, packet resend) on one
// thread, and its stream channel (GVSP leader, payload and trailer, paced at the frame rate and
// sent in batches) on another, with the last frames' packets held for resending.
#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gige/pixels.h"

namespace gvcam {

struct CameraOptions {
    uint32_t address = 0;  // IPv4, host order
    uint32_t width = 640;
    uint32_t height = 480;
    const PixelFormat* pixel_format = nullptr;
    double rate = 30.0;
    uint32_t packet_size = 1500;
    double loss_percent = 0.0;
    uint32_t loss_burst = 1;           // packets lost in runs of this many, at the loss rate
    double resend_loss_percent = 0.0;  // resent packets dropped at random
    double reorder_percent = 0.0;      // packets sent after the one that follows them
    uint64_t seed = 1;
    bool resend = true;
    double vanish_after = -1;  // seconds after the first AcquisitionStart; negative: never
    double vanish_for = 0;     // seconds the camera stays silent then
};

class Camera {
public:
    explicit Camera(const CameraOptions& options);
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Opens the sockets and starts both threads; false with `error` set when a socket cannot be had.
    bool Start(std::string& error);
    // Ends both threads (each wakes at least every 100 ms) and closes the sockets.
    void Stop();

    const std::string& Serial() const { return serial_; }

    // The camera stops answering GVCP and streaming (as one unplugged would) until Reappear.
    void Vanish();
    void Reappear();

private:
    // What one block was sent with, kept beside its bytes for resending.
    struct Block {
        uint64_t id = 0;
        uint64_t timestamp = 0;
        uint32_t width = 0, height = 0, offset_x = 0, offset_y = 0, pixel_format = 0;
        uint32_t packet_payload = 0;  // bytes of image in each payload packet but the last
        bool extended = false;
        bool chunks = false;
        uint32_t chunk_bytes = 0;  // of `data`, after the image
        std::vector<uint8_t> data;
        uint32_t PayloadPackets() const;
    };
    struct Peer {
        uint32_t ip = 0;  // network order
        uint16_t port = 0;
        bool operator==(const Peer& other) const { return ip == other.ip && port == other.port; }
    };

    void ControlLoop();
    void StreamLoop();
    void HandleCommand(const uint8_t* packet, size_t length, const sockaddr_in& from);
    void HandlePacketResend(const uint8_t* payload, size_t length, bool extended);
    void CheckHeartbeat();
    bool Silent();  // vanished now, by Vanish or by the --vanish-after window
    void DropControl();

    // The memory map. Status codes as GVCP sends them; the state mutex is held.
    uint16_t Read(uint32_t address, uint32_t count, uint8_t* out);
    uint16_t WriteWord(uint32_t address, uint32_t value, const Peer& from);
    uint32_t Word(uint32_t address) const;
    void SetWord(uint32_t address, uint32_t value);
    uint32_t PayloadSize() const;
    uint32_t FrameStartTriggered() const;
    uint32_t ChunkBytes() const;
    float FloatFeature(uint32_t address) const;
    uint64_t Timestamp() const;

    size_t BuildPacket(const Block& block, uint32_t packet_id, uint16_t status, uint8_t* out) const;
    void SendTestPacket(uint32_t size);
    bool SendFrame(std::vector<uint8_t>& batch, std::chrono::steady_clock::duration spread);

    CameraOptions options_;
    std::string serial_;
    uint32_t max_packet_size_;
    int control_socket_ = -1;
    int broadcast_socket_ = -1;
    int stream_socket_ = -1;
    std::thread control_thread_;
    std::thread stream_thread_;
    std::atomic<bool> stopping_{false};
    std::chrono::steady_clock::time_point epoch_;

    // Registers, control and acquisition: the state mutex.
    std::mutex state_mutex_;
    std::condition_variable state_changed_;
    std::array<uint8_t, 0x1000> bootstrap_{};
    std::vector<uint32_t> features_;
    std::vector<uint8_t> xml_;
    bool controlled_ = false;
    Peer controller_;
    std::chrono::steady_clock::time_point last_heard_;
    bool acquiring_ = false;
    uint32_t pending_triggers_ = 0;
    uint32_t acquisition_start_trigger_ = 0;
    std::array<uint32_t, 2>
        chunk_enabled_{};  // per ChunkSelector entry  // stored only: acquisition starts by its command

    // The blocks held for resending: the retention mutex. Only the stream thread adds or drops
    // blocks, and a held block's bytes do not change.
    std::mutex retention_mutex_;
    std::deque<std::unique_ptr<Block>> retained_;
    size_t retention_limit_ = 0;
    uint64_t next_block_id_ = 65000;        // near the 16-bit wrap, so hosts meet it early
    std::atomic<uint32_t> frames_made_{0};  // read by the control thread at kFramesMade
    std::mt19937_64 loss_random_;
    uint32_t burst_left_ = 0;  // packets still to drop of the current run of losses
    std::vector<uint32_t> send_order_;

    // Faults of the control thread alone: the resend loss, the vanishing.
    std::mt19937_64 resend_random_;
    std::atomic<bool> vanished_{false};
    bool vanish_scheduled_ = false;                    // the state mutex
    std::chrono::steady_clock::time_point vanish_at_;  // the state mutex
    bool was_silent_ = false;                          // the control thread's
    std::atomic<bool> silent_{false};                  // what the control thread last found
};

}  // namespace gvcam
