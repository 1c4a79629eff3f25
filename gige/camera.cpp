/*
 * Simulates a GigE Vision camera on UDP sockets: a control thread answers register, memory,
 * discovery and resend commands, and a stream thread draws frames and sends them as packets.
 * Commands change the register words through WriteWord; StreamLoop wakes on state_changed_ and
 * SendFrame copies the settings it needs for one frame. Each sent frame stays in a bounded history
 * from which HandlePacketResend rebuilds lost packets. state_mutex_ guards the registers and the
 * control state, retention_mutex_ guards the history, and no function holds both at once. Packet
 * loss, reordering and a camera that falls silent are produced on purpose, from the options.
 */
#include "gige/camera.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "gige/genicam_xml.h"
#include "gige/registers.h"

namespace gvcam {

namespace {

constexpr uint32_t kMinPacketSize = 576;
constexpr uint32_t kMaxPacketSize = 16404;
constexpr size_t kBatch = 64;                  // datagrams a send call hands the kernel at once
constexpr size_t kRetainedBytes = 256u << 20;  // the resend history, whichever is reached first:
constexpr size_t kRetainedBlocks = 64;         // this many blocks or this many bytes
// Software triggers that have not yet become frames. A trigger beyond this count is still
// acknowledged as a success but makes no frame.
constexpr uint32_t kMaxTriggersPending = 16;

// Network byte order, written byte by byte so that neither the host's endianness nor the alignment
// of the target matters. Bits above the low 16 are dropped, which callers use to store the low
// half of a larger number.
void Put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}
void Put32(uint8_t* at, uint32_t value) {
    Put16(at, value >> 16);
    Put16(at + 2, value & 0xFFFF);
}
void Put64(uint8_t* at, uint64_t value) {
    Put32(at, static_cast<uint32_t>(value >> 32));
    Put32(at + 4, static_cast<uint32_t>(value));
}
uint32_t Get16(const uint8_t* at) { return static_cast<uint32_t>(at[0]) << 8 | at[1]; }
uint32_t Get32(const uint8_t* at) { return Get16(at) << 16 | Get16(at + 2); }
uint64_t Get64(const uint8_t* at) { return static_cast<uint64_t>(Get32(at)) << 32 | Get32(at + 4); }

// Float features live in the registers as their raw IEEE 754 bits, so the value is copied, not
// converted: 1000.0F is stored as 0x447A0000. FloatFeature does the reverse.
uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Clears the whole field first and copies at most size - 1 characters, so the text is cut if need
// be and a terminator remains. The size must be at least 1, or size - 1 wraps.
void PutText(uint8_t* at, size_t size, const std::string& text) {
    std::memset(at, 0, size);
    std::copy_n(text.begin(), std::min(text.size(), size - 1), at);
}

bool InFeatures(uint32_t address) { return address >= kFeatureBase && address < kFeatureEnd; }

// Bootstrap words a controller may write.
bool WritableBootstrap(uint32_t address) {
    // This limits what a host may write. The camera changes other bootstrap words itself, such as
    // the latched time stamp, through SetWord, which does not ask here. The user name is a range
    // because it spans four words.
    switch (address) {
        case kHeartbeatTimeout:
        case kTimestampControl:
        case kGvcpConfiguration:
        case kGvspConfiguration:
        case kControlPrivilege:
        case kStreamPort:
        case kStreamPacketSize:
        case kStreamPacketDelay:
        case kStreamDestination:
        case kStreamConfiguration: return true;
        default: return address >= kUserName && address < kUserName + 16;
    }
}

}  // namespace

// Rounds up, so a last short packet counts: 10000 bytes at 1464 per packet make 7. An empty block
// has none. packet_payload must not be zero, since it is the divisor.
uint32_t Camera::Block::PayloadPackets() const {
    return static_cast<uint32_t>((data.size() + packet_payload - 1) / packet_payload);
}

// The packet size limit grows when the options ask for more than kMaxPacketSize. The two random
// generators start from the seed mixed with the address, so cameras with the same seed but
// different addresses lose different packets, and a run can be repeated. Resends have a generator
// of their own: they are drawn on the control thread, and the moment a request arrives must not
// change which packets of later frames are lost.
Camera::Camera(const CameraOptions& options)
    : options_(options),
      max_packet_size_(std::max(kMaxPacketSize, options.packet_size)),
      features_((kFeatureEnd - kFeatureBase) / 4, 0),
      loss_random_(options.seed ^ options.address),
      resend_random_((options.seed ^ options.address) + 0x9E3779B97F4A7C15ull) {
    char serial[16];
    (void)std::snprintf(serial, sizeof serial, "GVC%08X", options.address);
    serial_ = serial;

    uint8_t* b = bootstrap_.data();
    Put32(b + kVersion, 0x00020000);
    Put32(b + kDeviceMode, 0x80000001);  // big-endian registers, a transmitter, UTF-8 texts
    // A locally administered MAC made of the address, unique per camera.
    Put32(b + kMacHigh, 0x0256);
    Put32(b + kMacLow, 0x43000000u | (options.address & 0xFFFFFF));
    Put32(b + kSupportedIpConfig, 0x7);
    Put32(b + kCurrentIpConfig, 0x1);
    Put32(b + kCurrentIp, options.address);
    Put32(b + kSubnetMask, 0xFF000000u);
    PutText(b + kManufacturerName, 32, "Quellin");
    PutText(b + kModelName, 32, "gvcam");
    PutText(b + kDeviceVersion, 32, "1.0");
    PutText(b + kManufacturerInfo, 48, "simulated GigE Vision camera");
    PutText(b + kSerialNumber, 16, serial_);
    Put32(b + kInterfaceCount, 1);
    Put32(b + kLinkSpeed, 1000);
    Put32(b + kStreamChannelCount, 1);
    Put32(b + kGvcpCapability, kCapabilityUserName | kCapabilitySerial | kCapabilityHeartbeatDisable |
                                   kCapabilityWriteMem | (options.resend ? kCapabilityPacketResend : 0));
    Put32(b + kHeartbeatTimeout, 3000);
    Put32(b + kTickFrequencyHigh, 0);
    Put32(b + kTickFrequencyLow, 1000000000);  // time stamps in nanoseconds
    // Clamped first and then rounded down to a multiple of four: 1501 becomes 1500. The minimum is
    // itself a multiple of four, so the rounding cannot take the size below it.
    Put32(b + kStreamPacketSize, std::clamp(options.packet_size, kMinPacketSize, max_packet_size_) & ~3u);

    SetWord(kSensorWidth, options.width);
    SetWord(kSensorHeight, options.height);
    SetWord(kWidth, options.width);
    SetWord(kHeight, options.height);
    SetWord(kPixelFormat, options.pixel_format->code);
    SetWord(kAcquisitionFrameRate, FloatBits(static_cast<float>(options.rate)));
    SetWord(kExposureTime, FloatBits(1000.0F));
    // Must follow the width, height and pixel format above, because PayloadSize reads them back
    // from the registers.
    SetWord(kPayloadSize, PayloadSize());

    const std::string xml = GenicamXml({options.width, options.height, kMinPacketSize, max_packet_size_});
    // Hosts read the last few bytes rounded up to a whole word: zeros past the end.
    xml_.assign(xml.begin(), xml.end());
    // Rounds up to whole words and adds one more, which leaves 4 to 7 zeros after the text: 10
    // bytes become 16. The URL below still names the unpadded length, in hexadecimal, so a host
    // knows where the document ends.
    xml_.resize((xml_.size() + 3) / 4 * 4 + 4, 0);
    char url[128];
    (void)std::snprintf(url, sizeof url, "Local:gvcam.xml;%x;%zx", kXmlAddress, xml.size());
    PutText(b + kFirstUrl, 512, url);
}

Camera::~Camera() { Stop(); }

// Opens the three sockets and starts both threads, which is the last step, so a failure leaves no
// thread running. Sockets opened before a failure stay in their members until Stop or the
// destructor closes them.
bool Camera::Start(std::string& error) {
    epoch_ = std::chrono::steady_clock::now();
    const auto open_udp = [&](uint32_t ip, uint16_t port, int& fd) {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        const int on = 1;
        // Address reuse is asked for on the fixed control port alone, where several cameras on one
        // machine bind the same broadcast address. The stream socket passes port 0 and gets a free
        // port from the system.
        if (port != 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            return false;
        }
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(ip);
        where.sin_port = htons(port);
        return bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
    };
    // Discovery comes to the limited broadcast address: a second socket bound there, so that
    // several cameras, each on its own address, all hear it.
    if (!open_udp(options_.address, kGvcpPort, control_socket_) ||
        !open_udp(INADDR_BROADCAST, kGvcpPort, broadcast_socket_) || !open_udp(options_.address, 0, stream_socket_)) {
        error = std::string("cannot bind a socket: ") + std::system_category().message(errno);
        return false;
    }
    const int buffer = 4 << 20;
    // A larger send buffer only lets a batch go out whole; where it is refused, it is smaller.
    (void)setsockopt(stream_socket_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    // The system chose the stream port during bind, so it is read back here and published in its
    // register before the control thread can answer a read of it.
    sockaddr_in stream{};
    socklen_t stream_length = sizeof stream;
    if (getsockname(stream_socket_, reinterpret_cast<sockaddr*>(&stream), &stream_length) != 0) {
        error = std::string("cannot name the stream socket: ") + std::system_category().message(errno);
        return false;
    }
    Put32(bootstrap_.data() + kStreamSourcePort, ntohs(stream.sin_port));
    control_thread_ = std::thread([this] { ControlLoop(); });
    stream_thread_ = std::thread([this] { StreamLoop(); });
    return true;
}

// The threads are joined before the sockets are closed; otherwise one could poll or send on a
// descriptor number the process has meanwhile reused. The notification is made without the lock,
// so a waiting stream thread may miss it, but its wait ends after 100 ms anyway. A second call
// finds nothing to join and the descriptors at -1.
void Camera::Stop() {
    stopping_ = true;
    state_changed_.notify_all();
    if (control_thread_.joinable()) {
        control_thread_.join();
    }
    if (stream_thread_.joinable()) {
        stream_thread_.join();
    }
    for (int* fd : {&control_socket_, &broadcast_socket_, &stream_socket_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

// Reads a register as the host sees it, including the two whose meaning depends on a selector. An
// address outside the feature range is taken as a bootstrap offset without a check, so callers
// must pass one that lies inside. Once the threads run, state_mutex_ must be held.
uint32_t Camera::Word(uint32_t address) const {
    // TriggerMode is the mode of the selected trigger; only FrameStart's starts frames.
    if (address == kTriggerMode && features_[(kTriggerSelector - kFeatureBase) / 4] == kSelectorAcquisitionStart) {
        return acquisition_start_trigger_;
    }
    if (address == kChunkEnable) {
        // The index is in range because WriteWord refuses a chunk selector of kChunks or more.
        return chunk_enabled_[features_[(kChunkSelector - kFeatureBase) / 4]];
    }
    if (InFeatures(address)) {
        return features_[(address - kFeatureBase) / 4];
    }
    return Get32(bootstrap_.data() + address);
}

// Stores the raw word with no permission check, no selector handling and no update of dependent
// registers. A change of size, format or chunks must be followed by a new kPayloadSize, as
// WriteWord does.
void Camera::SetWord(uint32_t address, uint32_t value) {
    if (InFeatures(address)) {
        features_[(address - kFeatureBase) / 4] = value;
    } else {
        Put32(bootstrap_.data() + address, value);
    }
}

// Reads the stored word directly. Word would return the mode of whichever trigger is selected, so
// the stream would change its behaviour when a host merely moves the selector.
uint32_t Camera::FrameStartTriggered() const { return features_[(kTriggerMode - kFeatureBase) / 4]; }

float Camera::FloatFeature(uint32_t address) const {
    float value = 0;
    const uint32_t bits = Word(address);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The format lookup is dereferenced without a test: the register starts with the code of a real
// format, and WriteWord refuses codes that FindPixelFormat does not know.
uint32_t Camera::PayloadSize() const {
    const PixelFormat* format = FindPixelFormat(Word(kPixelFormat));
    return static_cast<uint32_t>(ImageBytes(*format, Word(kWidth), Word(kHeight))) + ChunkBytes();
}

// Must agree with the layout SendFrame writes: an 8-byte tag for the image, then 8 bytes of value
// and 8 of tag for each enabled chunk. With both chunks on this is 8 + 16 + 16 = 40 bytes; with
// chunk mode off it is 0, whatever is enabled.
uint32_t Camera::ChunkBytes() const {
    if (Word(kChunkModeActive) == 0) {
        return 0;
    }
    uint32_t bytes = 8;  // the image's tag
    for (const uint32_t enabled : chunk_enabled_) {
        bytes += enabled != 0 ? 8 + 8 : 0;
    }
    return bytes;
}

uint64_t Camera::Timestamp() const {
    // Starts a second before the 32-bit wrap, so hosts meet it early.
    const auto elapsed = std::chrono::steady_clock::now() - epoch_;
    // The offset is 3294967295 ns, so the low 32 bits wrap about one second after Start. A host
    // that keeps just the low word meets the wrap in its first seconds, not after more than four.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() + 0xFFFFFFFFull - 1000000000ull;
}

// Copies count bytes into out if the whole range lies in one readable area; a range that crosses
// areas is refused. HandleCommand has already checked that address and count are multiples of
// four.
uint16_t Camera::Read(uint32_t address, uint32_t count, uint8_t* out) {
    // Summed in 64 bits, so a range near the top of the address space does not wrap to a small end
    // and pass as a bootstrap read.
    const uint64_t end = static_cast<uint64_t>(address) + count;
    if (end <= kBootstrapEnd) {
        std::memcpy(out, bootstrap_.data() + address, count);
        return kSuccess;
    }
    if (address >= kFeatureBase && end <= kFeatureEnd) {
        // Features go through Word one at a time, not by a block copy, because selector-dependent
        // registers need translating and the words must leave in network byte order.
        for (uint32_t at = 0; at + 4 <= count; at += 4) {
            Put32(out + at, Word(address + at));
        }
        return kSuccess;
    }
    if (address == kFramesMade && count == 4) {
        Put32(out, frames_made_.load());
        return kSuccess;
    }
    if (address >= kXmlAddress && end <= kXmlAddress + xml_.size()) {
        std::memcpy(out, xml_.data() + (address - kXmlAddress), count);
        return kSuccess;
    }
    return kInvalidAddress;
}

// Applies one register write with its side effects. HandleCommand calls it with state_mutex_ held,
// so nothing reached from here may take that lock. While a controller is registered, writes from
// other peers are denied; without one, any peer may write. The order of the checks decides which
// status a host sees.
uint16_t Camera::WriteWord(uint32_t address, uint32_t value, const Peer& from) {
    const bool from_controller = controlled_ && from == controller_;
    if (controlled_ && !from_controller) {
        return kAccessDenied;
    }
    if (address < kBootstrapEnd) {
        if (!WritableBootstrap(address)) {
            return kWriteProtect;
        }
        switch (address) {
            case kControlPrivilege:
                if ((value & (kPrivilegeControl | kPrivilegeExclusive)) != 0) {
                    controlled_ = true;
                    controller_ = from;
                    // HandleCommand refreshed last_heard_ only for a peer already in control.
                    // Without this line a new controller would be measured against an old time and
                    // could be dropped at the next heartbeat check.
                    last_heard_ = std::chrono::steady_clock::now();
                    SetWord(address, value & (kPrivilegeControl | kPrivilegeExclusive));
                } else {
                    DropControl();
                }
                return kSuccess;
            case kStreamPacketSize: {
                // The stored size is forced into range and to a multiple of four, so a host must
                // read the register back to learn what it got. The test bit is not stored.
                const uint32_t size = std::clamp(value & 0xFFFF, kMinPacketSize, max_packet_size_) & ~3u;
                SetWord(address, (value & kPacketSizeDoNotFragment) | size);
                if ((value & kPacketSizeFireTest) != 0) {
                    // Sent after the register is stored, because SendTestPacket takes the
                    // do-not-fragment bit from there. It gets the size as asked, not as clamped: a
                    // size that is too large must bring no packet, which is how the host finds the
                    // limit.
                    SendTestPacket(value & 0xFFFF);
                }
                return kSuccess;
            }
            case kStreamPort:
                SetWord(address, value & 0xFFFF);  // a transmitter on interface 0
                state_changed_.notify_all();
                return kSuccess;
            case kTimestampControl:
                if ((value & 0x2) != 0) {
                    // Latches the time once and splits it over two registers, so a host that reads
                    // the halves with separate commands gets parts of the same value.
                    const uint64_t now = Timestamp();
                    SetWord(kTimestampValueHigh, static_cast<uint32_t>(now >> 32));
                    SetWord(kTimestampValueLow, static_cast<uint32_t>(now));
                }
                return kSuccess;
            // A timeout below 500 ms is raised to 500 and the write still succeeds.
            case kHeartbeatTimeout: SetWord(address, std::max<uint32_t>(value, 500)); return kSuccess;
            default: SetWord(address, value); return kSuccess;
        }
    }
    if (!InFeatures(address)) {
        return kInvalidAddress;
    }
    // While frames are acquired or a host has set the transport lock, whatever changes the payload
    // size is refused, since hosts size their buffers by it.
    const bool locked = acquiring_ || Word(kTlParamsLocked) != 0;
    switch (address) {
        case kPayloadSize:
        case kSensorWidth:
        case kSensorHeight: return kWriteProtect;
        case kWidth:
        case kHeight:
        case kOffsetX:
        case kOffsetY: {
            if (locked) {
                return kWriteProtect;
            }
            // One check serves four registers: the new value stands in for either size or offset,
            // and the other is read from its register. On a sensor 1920 wide with width 1280, an
            // offset of 640 fits and 644 is refused. The sum is taken in 64 bits so that a huge
            // offset cannot wrap. To widen a shifted image, a host must lower the offset first.
            const bool across = address == kWidth || address == kOffsetX;
            const uint32_t sensor = Word(across ? kSensorWidth : kSensorHeight);
            const uint32_t size = address == kWidth || address == kHeight ? value : Word(across ? kWidth : kHeight);
            const uint32_t offset =
                address == kOffsetX || address == kOffsetY ? value : Word(across ? kOffsetX : kOffsetY);
            if (size == 0 || static_cast<uint64_t>(size) + offset > sensor) {
                return kInvalidParameter;
            }
            SetWord(address, value);
            SetWord(kPayloadSize, PayloadSize());
            return kSuccess;
        }
        case kPixelFormat:
            if (locked) {
                return kWriteProtect;
            }
            if (FindPixelFormat(value) == nullptr) {
                return kInvalidParameter;
            }
            SetWord(address, value);
            SetWord(kPayloadSize, PayloadSize());
            return kSuccess;
        case kAcquisitionMode:
        case kTriggerSelector:
            if (value > 1) {
                return kInvalidParameter;
            }
            SetWord(address, value);
            return kSuccess;
        case kTriggerMode:
            if (value > 1) {
                return kInvalidParameter;
            }
            // The mode belongs to the selected trigger. The one for acquisition start is kept
            // aside and can be read back, but it does not affect the stream.
            if (Word(kTriggerSelector) == kSelectorAcquisitionStart) {
                acquisition_start_trigger_ = value;
            } else {
                SetWord(address, value);
            }
            return kSuccess;
        case kTriggerSource:
            if (value != 0) {
                return kInvalidParameter;
            }
            return kSuccess;
        case kAcquisitionStart:
            if (value == 1) {
                // The first start alone sets the time of the planned silence; later starts leave
                // it as it is. A negative vanish_after means none is planned.
                if (options_.vanish_after >= 0 && !vanish_scheduled_) {
                    vanish_scheduled_ = true;
                    vanish_at_ = std::chrono::steady_clock::now() +
                                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(options_.vanish_after));
                }
                acquiring_ = true;
                // Triggers left over from an earlier acquisition must not produce frames in this
                // one.
                pending_triggers_ = 0;
                state_changed_.notify_all();
            }
            return kSuccess;
        case kAcquisitionStop:
            if (value == 1) {
                acquiring_ = false;
                state_changed_.notify_all();
            }
            return kSuccess;
        case kTriggerSoftware:
            if (value == 1 && acquiring_ && pending_triggers_ < kMaxTriggersPending) {
                ++pending_triggers_;
                state_changed_.notify_all();
            }
            return kSuccess;
        case kAcquisitionFrameRate:
        case kExposureTime: {
            float number = 0;
            std::memcpy(&number, &value, sizeof number);
            const bool rate = address == kAcquisitionFrameRate;
            // Written as a negated range test so that NaN, for which every comparison is false, is
            // refused too. Rates run from 0.1 to 10000 and exposure times from 1 to 10 million.
            if (!(number >= (rate ? 0.1F : 1.0F) && number <= (rate ? 10000.0F : 1e7F))) {
                return kInvalidParameter;
            }
            SetWord(address, value);
            return kSuccess;
        }
        case kChunkModeActive:
        case kChunkEnable:
            if (locked) {
                return kWriteProtect;
            }
            if (value > 1) {
                return kInvalidParameter;
            }
            if (address == kChunkEnable) {
                // Stored per chunk, not in the feature word. Word finds it the same way, by the
                // selector, when the register is read.
                chunk_enabled_[Word(kChunkSelector)] = value;
            } else {
                SetWord(address, value);
            }
            SetWord(kPayloadSize, PayloadSize());
            return kSuccess;
        case kChunkSelector:
            if (value >= kChunks) {
                return kInvalidParameter;
            }
            SetWord(address, value);
            return kSuccess;
        case kTlParamsLocked:
            if (value > 1) {
                return kInvalidParameter;
            }
            SetWord(address, value);
            return kSuccess;
        default: return kInvalidAddress;
    }
}

// Returns the camera to a state in which the next host can take it, whether the controller let go
// or its heartbeat lapsed. The caller holds state_mutex_. Clearing acquiring_ and the stream port
// makes StreamLoop wait; pending triggers may remain, as the next acquisition start clears them.
void Camera::DropControl() {
    controlled_ = false;
    controller_ = Peer{};
    acquiring_ = false;
    // The lock on the transport parameters was the controller's: a host that lost the camera
    // cannot take it off, and the next host must be able to set the size.
    SetWord(kTlParamsLocked, 0);
    SetWord(kControlPrivilege, 0);
    SetWord(kStreamPort, 0);
    state_changed_.notify_all();
}

// ControlLoop calls this after each poll, so with a timeout of 3000 ms control falls about 3.1 s
// after the last command at the latest, if the loop is not held up. Commands from the controller
// refresh the time in HandleCommand; resend requests served there return earlier and do not count.
void Camera::CheckHeartbeat() {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (!controlled_ || (Word(kGvcpConfiguration) & kHeartbeatDisabled) != 0) {
        return;
    }
    if (std::chrono::steady_clock::now() - last_heard_ > std::chrono::milliseconds(Word(kHeartbeatTimeout))) {
        (void)std::fprintf(stderr, "gvcam %s: heartbeat lost, control released\n", serial_.c_str());
        DropControl();
    }
}

void Camera::Vanish() { vanished_ = true; }

void Camera::Reappear() { vanished_ = false; }

// Combines the switch set by Vanish with the planned window, which runs from vanish_at_ for
// vanish_for seconds, its end excluded. The result goes to silent_ for the stream thread, which is
// woken when the camera may send again. was_silent_ belongs to the control thread alone and makes
// each change print once.
bool Camera::Silent() {
    bool silent = vanished_;
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        if (vanish_scheduled_) {
            const auto now = std::chrono::steady_clock::now();
            silent = silent || (now >= vanish_at_ &&
                                now < vanish_at_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(options_.vanish_for)));
        }
        silent_ = silent;
        if (!silent) {
            state_changed_.notify_all();
        }
    }
    if (silent != was_silent_) {
        (void)std::fprintf(stderr, "gvcam %s: %s\n", serial_.c_str(), silent ? "vanished" : "back");
        was_silent_ = silent;
    }
    return silent;
}

void Camera::ControlLoop() {
    std::array<uint8_t, 1536> packet{};
    while (!stopping_) {
        std::array<pollfd, 2> sockets{{{control_socket_, POLLIN, 0}, {broadcast_socket_, POLLIN, 0}}};
        // The timeout of 100 ms bounds how long Stop waits for this thread and how late a lapsed
        // heartbeat or the start of a silence is noticed.
        const int ready = poll(sockets.data(), sockets.size(), 100);
        // A silent camera hears nothing, so its controller's heartbeats lapse as well.
        const bool silent = Silent();
        CheckHeartbeat();
        if (ready <= 0) {
            continue;
        }
        for (const pollfd& socket : sockets) {
            if ((socket.revents & POLLIN) == 0) {
                continue;
            }
            sockaddr_in from{};
            socklen_t from_length = sizeof from;
            // Datagrams are taken off the socket even while the camera is silent; left queued,
            // they would all be answered when it came back. MSG_DONTWAIT keeps the loop from
            // blocking if poll reported a datagram that the kernel then dropped.
            const ssize_t length = recvfrom(socket.fd, packet.data(), packet.size(), MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&from), &from_length);
            // A command needs its 8-byte header. vanished_ is looked at again because another
            // thread may have called Vanish since Silent ran.
            if (length >= 8 && !silent && !vanished_) {
                HandleCommand(packet.data(), static_cast<size_t>(length), from);
            }
        }
    }
}

// Decodes one command, runs it under state_mutex_ and sends the acknowledgement after the lock is
// released. The reply leaves through the control socket even for a broadcast discovery, so it
// carries the camera's own address.
void Camera::HandleCommand(const uint8_t* packet, size_t length, const sockaddr_in& from) {
    if (packet[0] != kGvcpKey) {
        return;
    }
    const uint8_t flags = packet[1];
    const uint32_t command = Get16(packet + 2);
    // The smaller of the length the header claims and the bytes that arrived, so the reads below
    // stay inside the datagram.
    const uint32_t payload_length = std::min<uint32_t>(Get16(packet + 4), static_cast<uint32_t>(length - 8));
    const uint32_t request = Get16(packet + 6);
    const uint8_t* payload = packet + 8;
    const Peer peer{from.sin_addr.s_addr, ntohs(from.sin_port)};

    // Handled before the lock is taken, because HandlePacketResend locks state_mutex_ itself and a
    // second lock on the same thread would deadlock. With resends switched off, a request that
    // wants an answer falls through to the switch and gets kNotImplemented.
    if (command == kPacketResendCmd) {
        if (options_.resend) {
            HandlePacketResend(payload, payload_length, (flags & kFlagExtendedIds) != 0);
            return;
        }
        if ((flags & kFlagAckRequired) == 0) {
            return;
        }
    }

    std::array<uint8_t, 8 + 540> ack{};
    uint16_t status = kSuccess;
    uint32_t ack_length = 0;
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        if (controlled_ && peer == controller_) {
            last_heard_ = std::chrono::steady_clock::now();
        }
        // Exclusive control shuts other peers out of reading as well; plain control leaves
        // registers and memory readable to them. Discovery is answered in either case.
        const bool denied_reads =
            controlled_ && (Word(kControlPrivilege) & kPrivilegeExclusive) != 0 && !(peer == controller_);
        switch (command) {
            case kDiscoveryCmd:
                std::memcpy(ack.data() + 8, bootstrap_.data(), kDiscoveryBlockSize);
                ack_length = kDiscoveryBlockSize;
                break;
            case kReadRegCmd:
                // At most 128 addresses of four bytes. Their values take as much room as the
                // addresses did, so the reply fits the 540 bytes after the header.
                if (payload_length == 0 || payload_length % 4 != 0 || payload_length > 512) {
                    status = kInvalidParameter;
                    break;
                }
                for (uint32_t at = 0; at < payload_length && status == kSuccess; at += 4) {
                    const uint32_t address = Get32(payload + at);
                    status = denied_reads       ? kAccessDenied
                             : address % 4 != 0 ? kBadAlignment
                                                : Read(address, 4, ack.data() + 8 + at);
                }
                ack_length = status == kSuccess ? payload_length : 0;
                break;
            case kWriteRegCmd: {
                if (payload_length == 0 || payload_length % 8 != 0) {
                    status = kInvalidParameter;
                    break;
                }
                uint32_t written = 0;
                // Stops at the first write that fails, and earlier writes stay in force. If the
                // second of three is refused, the reply carries its status and a count of 1, and
                // the third is not tried.
                for (uint32_t at = 0; at < payload_length && status == kSuccess; at += 8) {
                    const uint32_t address = Get32(payload + at);
                    status = address % 4 != 0 ? kBadAlignment : WriteWord(address, Get32(payload + at + 4), peer);
                    written += status == kSuccess ? 1 : 0;
                }
                Put16(ack.data() + 10, written);
                ack_length = 4;
                break;
            }
            case kReadMemCmd: {
                if (payload_length < 8) {
                    status = kInvalidParameter;
                    break;
                }
                const uint32_t address = Get32(payload);
                const uint32_t count = Get16(payload + 6);
                if (address % 4 != 0 || count % 4 != 0) {
                    status = kBadAlignment;
                } else if (count == 0 || count > 536) {
                    status = kInvalidParameter;
                } else {
                    status = denied_reads ? kAccessDenied : Read(address, count, ack.data() + 12);
                }
                Put32(ack.data() + 8, address);
                ack_length = status == kSuccess ? 4 + count : 0;
                break;
            }
            case kWriteMemCmd: {
                if (payload_length < 8) {
                    status = kInvalidParameter;
                    break;
                }
                const uint32_t address = Get32(payload);
                const uint32_t count = payload_length - 4;
                uint32_t written = 0;
                if (address % 4 != 0 || count % 4 != 0) {
                    status = kBadAlignment;
                }
                for (uint32_t at = 0; at < count && status == kSuccess; at += 4) {
                    status = WriteWord(address + at, Get32(payload + 4 + at), peer);
                    written += status == kSuccess ? 4 : 0;
                }
                // Counted in bytes here, not in registers as for kWriteRegCmd. After a failure the
                // count tells the host how far the block was written.
                Put16(ack.data() + 10, written);
                ack_length = 4;
                break;
            }
            default: status = kNotImplemented; break;
        }
    }
    if (command != kDiscoveryCmd && (flags & kFlagAckRequired) == 0) {
        return;
    }
    // The acknowledgement code is the command plus one, and the request number is echoed so that
    // the host can match reply and command.
    Put16(ack.data(), status);
    Put16(ack.data() + 2, command + 1);
    Put16(ack.data() + 4, ack_length);
    Put16(ack.data() + 6, request);
    (void)sendto(control_socket_, ack.data(), 8 + ack_length, 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
}

// Writes one packet of a block and returns its length. Id 0 is the leader, 1 up to
// PayloadPackets() carry data, and anything above is the trailer. First sending and resending both
// come through here, so a resent packet has the same body. The caller provides room for the
// block's packet size.
size_t Camera::BuildPacket(const Block& block, uint32_t packet_id, uint16_t status, uint8_t* out) const {
    const uint32_t payload_packets = block.PayloadPackets();
    const uint8_t format = packet_id == 0                ? kFormatLeader
                           : packet_id > payload_packets ? kFormatTrailer
                                                         : kFormatPayload;
    size_t at = 0;
    Put16(out, status);
    if (block.extended) {
        Put16(out + 2, status == kPacketResent ? 0x0001 : 0);
        out[4] = static_cast<uint8_t>(0x80 | format);
        out[5] = out[6] = out[7] = 0;
        Put64(out + 8, block.id);
        Put32(out + 16, packet_id);
        at = 20;
    } else {
        Put16(out + 2, static_cast<uint32_t>(block.id));
        // The standard header puts the format in the top byte and leaves 24 bits for the packet
        // id. The extended header has a full 32-bit packet id and a 64-bit block id.
        Put32(out + 4, (static_cast<uint32_t>(format) << 24) | (packet_id & 0xFFFFFF));
        at = 8;
    }
    if (status >= 0x8000) {
        return at;  // an error packet is its header alone
    }
    uint8_t* body = out + at;
    switch (format) {
        case kFormatLeader:
            std::memset(body, 0, 36);
            Put16(body + 2, block.chunks ? kPayloadImageWithChunks : kPayloadImage);
            Put64(body + 4, block.timestamp);
            Put32(body + 12, block.pixel_format);
            Put32(body + 16, block.width);
            Put32(body + 20, block.height);
            Put32(body + 24, block.offset_x);
            Put32(body + 28, block.offset_y);
            return at + 36;
        case kFormatTrailer:
            Put16(body, 0);
            Put16(body + 2, block.chunks ? kPayloadImageWithChunks : kPayloadImage);
            Put32(body + 4, block.height);
            if (!block.chunks) {
                return at + 8;
            }
            Put32(body + 8, block.chunk_bytes);
            Put32(body + 12, 1);  // the chunk layout, the same for every block of this camera
            return at + 16;
        default: {
            // Packet ids start at 1 for data. With 10000 bytes at 1464 per packet, packet 7 starts
            // at 8784 and carries the remaining 1216 bytes.
            const size_t start = static_cast<size_t>(packet_id - 1) * block.packet_payload;
            const size_t bytes = std::min<size_t>(block.packet_payload, block.data.size() - start);
            std::memcpy(body, block.data.data() + start, bytes);
            return at + bytes;
        }
    }
}

// Called from WriteWord with state_mutex_ already held, which is why it reads the registers
// without locking.
void Camera::SendTestPacket(uint32_t size) {
    if (size <= 28 || size > max_packet_size_) {
        return;  // as a link that cannot carry it would
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(Word(kStreamDestination));
    to.sin_port = htons(static_cast<uint16_t>(Word(kStreamPort) & 0xFFFF));
    const int discover = (Word(kStreamPacketSize) & kPacketSizeDoNotFragment) != 0 ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    (void)setsockopt(stream_socket_, IPPROTO_IP, IP_MTU_DISCOVER, &discover, sizeof discover);
    // The size counts the 20-byte IP and 8-byte UDP headers, so a test of 1500 sends 1472 zeros.
    // The check above keeps this subtraction from reaching zero or wrapping.
    const std::vector<uint8_t> zeros(size - 28, 0);
    (void)sendto(stream_socket_, zeros.data(), zeros.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Answers from the history with packets rebuilt by BuildPacket. The two locks are taken one after
// the other: state_mutex_ just to copy the destination, then retention_mutex_ until the end, so
// that SendFrame cannot reuse the block while it is being read.
void Camera::HandlePacketResend(const uint8_t* payload, size_t length, bool extended) {
    if (length < (extended ? 20u : 12u)) {
        return;
    }
    uint32_t first = Get32(payload + 4);
    uint32_t last = Get32(payload + 8);
    // Standard packet ids have 24 bits; whatever stands in the top byte must not take part in the
    // comparison below.
    if (!extended) {
        first &= 0xFFFFFF;
        last &= 0xFFFFFF;
    }
    const uint64_t id = extended ? Get64(payload + 12) : Get16(payload + 2);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        to.sin_addr.s_addr = htonl(Word(kStreamDestination));
        to.sin_port = htons(static_cast<uint16_t>(Word(kStreamPort) & 0xFFFF));
    }
    if (to.sin_port == 0 || last < first) {
        return;
    }
    // Sized for the largest packet the camera accepts, because the block may have been cut to
    // another packet size than the one now set.
    std::vector<uint8_t> packet(max_packet_size_);
    std::lock_guard<std::mutex> lock(retention_mutex_);
    const Block* block = nullptr;
    // Searched from the newest back, since standard block ids repeat after 65535 frames and the
    // latest frame with that id is the one meant.
    for (auto held = retained_.rbegin(); held != retained_.rend(); ++held) {
        if ((*held)->extended == extended && ((*held)->id == id || (!extended && ((*held)->id & 0xFFFF) == id))) {
            block = held->get();
            break;
        }
    }
    if (block == nullptr) {
        // Gone from the history: one error packet for the first id, and the host stops asking.
        Block gone;
        gone.id = id;
        gone.extended = extended;
        // The block has no data, but PayloadPackets divides by this field, so it must not be zero.
        gone.packet_payload = 1;
        const size_t size = BuildPacket(gone, first, kPacketRemovedFromMemory, packet.data());
        (void)sendto(stream_socket_, packet.data(), size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        return;
    }
    const uint32_t trailer = block->PayloadPackets() + 1;
    const double resend_loss = options_.resend_loss_percent / 100.0;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // The break past the trailer also bounds the work: a request whose last id is 0xFFFFFFFF ends
    // with a single error packet.
    for (uint32_t packet_id = first; packet_id <= last; ++packet_id) {
        if (packet_id > trailer) {
            // Past the block's end (a host that lost the trailer guesses the count).
            const size_t size = BuildPacket(*block, packet_id, kPacketUnavailable, packet.data());
            (void)sendto(stream_socket_, packet.data(), size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            break;
        }
        if (resend_loss > 0 && chance(resend_random_) < resend_loss) {
            continue;
        }
        const size_t size = BuildPacket(*block, packet_id, kPacketResent, packet.data());
        (void)sendto(stream_socket_, packet.data(), size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
}

// Makes one frame, stores it in the history and sends it, on the stream thread. It returns false
// when a send fails for a reason not worth retrying; the frame keeps its number and its place in
// the history either way.
bool Camera::SendFrame(std::vector<uint8_t>& batch, std::chrono::steady_clock::duration spread) {
    // Take the frame's settings and a block to draw into (the oldest held one, once the history
    // is full).
    std::unique_ptr<Block> block;
    std::array<uint32_t, 2> chunk_selection{};
    uint32_t packet_size = 0;
    uint32_t delay_ns = 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    {
        std::lock_guard<std::mutex> lock(retention_mutex_);
        // Taking the oldest block out of the history gives its memory to the new frame. From here
        // until it is stored again no resend can find it, so it may be overwritten without a lock.
        if (!retained_.empty() && retained_.size() >= retention_limit_) {
            block = std::move(retained_.front());
            retained_.pop_front();
        }
    }
    if (!block) {
        block = std::make_unique<Block>();
    }
    {
        // The settings are read under one lock, so a host that writes registers meanwhile cannot
        // mix old and new values within a frame. The chunk selection and chunk_bytes must come
        // from the same moment, or the chunks would not fit the space reserved for them.
        std::lock_guard<std::mutex> lock(state_mutex_);
        block->width = Word(kWidth);
        block->height = Word(kHeight);
        block->offset_x = Word(kOffsetX);
        block->offset_y = Word(kOffsetY);
        block->pixel_format = Word(kPixelFormat);
        block->chunks = Word(kChunkModeActive) != 0;
        block->chunk_bytes = ChunkBytes();
        chunk_selection = chunk_enabled_;
        block->extended = (Word(kGvspConfiguration) & kGvspExtendedIds) != 0;
        packet_size = Word(kStreamPacketSize) & 0xFFFF;
        delay_ns = Word(kStreamPacketDelay);
        to.sin_addr.s_addr = htonl(Word(kStreamDestination));
        to.sin_port = htons(static_cast<uint16_t>(Word(kStreamPort) & 0xFFFF));
        if (Word(kAcquisitionMode) == 1) {
            acquiring_ = false;  // a single frame, and acquisition ends
        }
    }
    // The number given to DrawScene keeps counting where the standard block id wraps.
    const uint64_t frame_number = next_block_id_ - 65000;
    block->id = next_block_id_++;
    frames_made_.fetch_add(1);
    if (!block->extended) {
        // Id 65535 stays as it is and 65536 becomes 1.
        block->id = (block->id - 1) % 0xFFFF + 1;  // 16 bits, never 0
    }
    block->timestamp = Timestamp();
    // Kept in the block, so a later resend cuts the data at the same places even if the packet
    // size register has changed since.
    block->packet_payload = packet_size - (block->extended ? kExtendedOverhead : kStandardOverhead);
    DrawScene(*FindPixelFormat(block->pixel_format), block->width, block->height, frame_number, block->data);
    if (block->chunks) {
        // Each tag follows the data it describes: the image, its id and length, then for each
        // enabled chunk an 8-byte value, its id and its length. A reader therefore walks the
        // chunks from the end of the block.
        const size_t image_bytes = block->data.size();
        block->data.resize(image_bytes + block->chunk_bytes);
        uint8_t* chunk = block->data.data() + image_bytes;
        Put32(chunk, kChunkIdImage);
        Put32(chunk + 4, static_cast<uint32_t>(image_bytes));
        chunk += 8;
        const uint32_t ids[kChunks] = {kChunkIdFrameId, kChunkIdTimestamp};
        const uint64_t values[kChunks] = {block->id, block->timestamp};
        for (uint32_t i = 0; i < kChunks; ++i) {
            if (chunk_selection[i] != 0) {
                Put64(chunk, values[i]);
                Put32(chunk + 8, ids[i]);
                Put32(chunk + 12, 8);
                chunk += 16;
            }
        }
    }
    // The reference stays valid after the pointer moves into the history, since the block itself
    // does not move. Blocks leave the history in this function alone, on this same thread, so it
    // cannot be taken away while it is being sent.
    const Block& sent = *block;
    const size_t size_estimate = sent.data.size() + 2 * static_cast<size_t>(packet_size);
    {
        std::lock_guard<std::mutex> lock(retention_mutex_);
        // Blocks of about 5 MB give a limit of 53, small ones are held to 64, and very large ones
        // still keep two.
        retention_limit_ = std::clamp<size_t>(kRetainedBytes / std::max<size_t>(size_estimate, 1), 2, kRetainedBlocks);
        // Stored before the first packet goes out, so that a resend request arriving while the
        // frame is still being sent finds it.
        retained_.push_back(std::move(block));
    }

    // The faults decided before anything is sent: the packets lost (a run of losses starts with
    // the chance that keeps the loss rate), then neighbours swapped.
    const uint32_t count = sent.PayloadPackets() + 2;
    const double loss = options_.loss_percent / 100.0;
    const double reorder = options_.reorder_percent / 100.0;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    send_order_.clear();
    for (uint32_t packet_id = 0; packet_id < count; ++packet_id) {
        if (burst_left_ > 0) {
            --burst_left_;
            continue;
        }
        // With 10 percent loss in bursts of 5, a burst starts with a chance of 2 percent and drops
        // 5 packets, which comes out close to 10 percent. burst_left_ is a member, so a burst can
        // run on into the next frame.
        if (loss > 0 && chance(loss_random_) < loss / options_.loss_burst) {
            burst_left_ = options_.loss_burst - 1;
            continue;
        }
        send_order_.push_back(packet_id);
    }
    if (reorder > 0) {
        for (size_t i = 0; i + 1 < send_order_.size(); ++i) {
            if (chance(loss_random_) < reorder) {
                std::swap(send_order_[i], send_order_[i + 1]);
                ++i;  // the packet sent late is not swapped again
            }
        }
    }

    // Out in batches.
    const size_t stride = packet_size;
    // One slot of a full packet size per message. The vectors below point into this buffer, so it
    // must not be resized until the batch has been sent.
    batch.resize(kBatch * stride);
    std::array<mmsghdr, kBatch> messages{};
    std::array<iovec, kBatch> vectors{};
    // The register holds a delay per packet, but packets leave 64 at a time, so the pause is 64
    // delays: 1000 ns gives 64 microseconds. The product is formed in 64 bits because it can
    // exceed 32.
    const auto pause = std::chrono::nanoseconds(static_cast<uint64_t>(delay_ns) * kBatch);
    const auto start = std::chrono::steady_clock::now();
    const size_t sending = send_order_.size();
    const size_t batches = std::max<size_t>((sending + kBatch - 1) / kBatch, 1);
    size_t batch_number = 0;
    // Checked before each batch, so a stop or a silence cuts the frame off part way and does not
    // wait for its end.
    for (size_t next = 0; next < sending && !stopping_ && !silent_ && !vanished_;) {
        unsigned filled = 0;
        while (filled < kBatch && next < sending) {
            const uint32_t packet_id = send_order_[next++];
            uint8_t* at = batch.data() + filled * stride;
            vectors[filled] = {at, BuildPacket(sent, packet_id, kSuccess, at)};
            messages[filled].msg_hdr = {};
            messages[filled].msg_hdr.msg_name = &to;
            messages[filled].msg_hdr.msg_namelen = sizeof to;
            messages[filled].msg_hdr.msg_iov = &vectors[filled];
            messages[filled].msg_hdr.msg_iovlen = 1;
            ++filled;
        }
        // sendmmsg may take just part of the batch; the loop goes on from the first message not
        // taken. A full buffer or an interrupted call is retried after a short sleep.
        for (unsigned done = 0; done < filled;) {
            const int sent_now = sendmmsg(stream_socket_, messages.data() + done, filled - done, 0);
            if (sent_now <= 0) {
                if (errno == EINTR || errno == ENOBUFS || errno == EAGAIN) {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                    continue;
                }
                return false;  // nobody listens (yet): the frame counts as sent
            }
            done += static_cast<unsigned>(sent_now);
        }
        if (delay_ns != 0) {
            std::this_thread::sleep_for(pause);
        }
        // The batches spread over part of the frame's time, as a link of finite speed would send them,
        // so that a host's socket meets no burst of a whole frame.
        ++batch_number;
        // Aims at times counted from the start of the frame, so a late batch does not push back
        // the later ones. With 130 packets in three batches and a spread of 30 ms, the batches are
        // due to end at 10, 20 and 30 ms. A spread of zero, as for triggered frames, adds no wait.
        std::this_thread::sleep_until(start + spread * batch_number / batches);
    }
    return true;
}

// Waits until a frame is due, takes a trigger or keeps the frame rate, then calls SendFrame with
// no lock held, so that commands are answered while a frame goes out. The batch buffer lives here
// to be reused from frame to frame.
void Camera::StreamLoop() {
    std::vector<uint8_t> batch;
    auto next_frame = std::chrono::steady_clock::now();
    while (!stopping_) {
        bool triggered = false;
        std::chrono::steady_clock::duration spread{};
        {
            std::unique_lock<std::mutex> lock(state_mutex_);
            const auto streaming = [&] {
                return stopping_ || (acquiring_ && controlled_ && !silent_ && (Word(kStreamPort) & 0xFFFF) != 0 &&
                                     (FrameStartTriggered() == 0 || pending_triggers_ > 0));
            };
            if (!state_changed_.wait_for(lock, std::chrono::milliseconds(100), streaming) || stopping_) {
                // While nothing is streaming the schedule moves along with the clock, so the first
                // frame after a start is due at once.
                next_frame = std::chrono::steady_clock::now();
                continue;
            }
            triggered = FrameStartTriggered() != 0;
            if (triggered) {
                // Taken under the same lock as the test that found it, so one trigger makes one
                // frame.
                --pending_triggers_;
            }
        }
        if (!triggered) {
            std::this_thread::sleep_until(next_frame);
            float rate = 0;
            {
                std::lock_guard<std::mutex> lock(state_mutex_);
                rate = FloatFeature(kAcquisitionFrameRate);
            }
            const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(1.0 / std::max(rate, 0.1F)));
            // Added to the planned time, not to the present one, so small delays do not add up and
            // the average rate holds. At 20 frames a second the period is 50 ms and the packets
            // are spread over the first 25.
            next_frame += period;
            spread = period / 2;
            // A camera that fell behind (a slow host socket, a busy machine) does not burst to catch up.
            const auto now = std::chrono::steady_clock::now();
            if (next_frame < now) {
                next_frame = now;
            }
        }
        SendFrame(batch, spread);
    }
}

}  // namespace gvcam
