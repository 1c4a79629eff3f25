// gvcam's stream through Aravis itself, each case against a camera of its own started by
// with_gvcam.sh in a loopback namespace (ctest gives the camera's options): every format carries
// the scene of its frame number, pixel for pixel; at 1 % random packet loss, resend brings every
// frame whole and true to the picture; a camera that offers no resend gives broken frames at the
// same loss, and so does one whose resent packets are lost too; chunk data comes with each frame.
// A frame comes whole without resend only when none of its 182 packets is lost: 0.99^182, about
// 16 % of them.
#include <arv.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/gige/scene_check.h"

namespace {

using scenecheck::Content;
using scenecheck::Layout;

constexpr unsigned kFrames = 100;
constexpr unsigned kSide = 512;  // the camera's --width and --height

struct StreamRun {
    unsigned complete = 0;
    unsigned broken = 0;
    unsigned untrue = 0;  // whole, yet not the picture the camera draws
    std::string first_untrue;
    guint64 resent_packets = 0;
    guint64 missing_packets = 0;
    guint64 resend_requests = 0;
};

// gvcam numbers its frames from 0 and its blocks from 65000, in 16 bits without 0: frame n is
// block (65000 + n - 1) mod 65535 + 1, so block b is frame (b + 535) mod 65535 for the camera's
// first 65535 frames (minutes at these rates).
uint64_t FrameNumber(guint64 block_id) { return (block_id + 535) % 65535; }

constexpr scenecheck::Format kMono8 = {"Mono8", Content::Mono, Layout::Byte, 8};

// "" when a whole buffer's first `image_bytes` are the scene of its frame number, as `format` lays it out.
std::string PictureMismatch(ArvBuffer* buffer, const scenecheck::Format& format, size_t image_bytes) {
    size_t size = 0;
    const auto* pixels = static_cast<const uint8_t*>(arv_buffer_get_data(buffer, &size));
    gint x = 0, y = 0, width = 0, height = 0;
    arv_buffer_get_image_region(buffer, &x, &y, &width, &height);
    const scenecheck::Image image{pixels, std::min(size, image_bytes), static_cast<uint32_t>(width),
                                  static_cast<uint32_t>(height)};
    return scenecheck::Mismatch(format, image, FrameNumber(arv_buffer_get_frame_id(buffer)));
}

StreamRun Stream() {
    StreamRun run;
    GError* error = nullptr;
    ArvCamera* camera = arv_camera_new("127.0.0.1", &error);
    EXPECT_NE(camera, nullptr) << (error != nullptr ? error->message : "");
    if (camera == nullptr) {
        g_clear_error(&error);
        return run;
    }
    ArvStream* stream = arv_camera_create_stream(camera, nullptr, nullptr, &error);
    EXPECT_NE(stream, nullptr) << (error != nullptr ? error->message : "");
    if (stream != nullptr) {
        // A generous retention, so that a busy machine delaying the receiving thread does not close
        // a frame that is still waiting for its resent packets.
        g_object_set(stream, "frame-retention", 2000000u, nullptr);
        const gint payload = arv_camera_get_payload(camera, &error);
        for (int i = 0; i < 32; ++i) {
            arv_stream_push_buffer(stream, arv_buffer_new(static_cast<size_t>(payload), nullptr));
        }
        arv_camera_start_acquisition(camera, &error);
        EXPECT_EQ(error, nullptr) << error->message;
        for (unsigned received = 0; received < kFrames; ++received) {
            ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, 3000000);
            if (buffer == nullptr) {
                ADD_FAILURE() << "no frame within 3 s after " << received;
                break;
            }
            if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
                ++run.complete;
                gint x = 0, y = 0, width = 0, height = 0;
                arv_buffer_get_image_region(buffer, &x, &y, &width, &height);
                const std::string mismatch =
                    width == kSide && height == kSide
                        ? PictureMismatch(buffer, kMono8, static_cast<size_t>(payload))
                        : "a frame of " + std::to_string(width) + " x " + std::to_string(height);
                if (!mismatch.empty() && run.untrue++ == 0) {
                    run.first_untrue = mismatch;
                }
            } else {
                ++run.broken;
            }
            arv_stream_push_buffer(stream, buffer);
        }
        arv_camera_stop_acquisition(camera, nullptr);
        arv_gv_stream_get_statistics(ARV_GV_STREAM(stream), &run.resent_packets, &run.missing_packets);
        run.resend_requests = arv_stream_get_info_uint64_by_name(stream, "n_resend_requests");
        g_object_unref(stream);
    }
    g_clear_error(&error);
    g_object_unref(camera);
    return run;
}

// Also run with the losses in runs of 8 packets and with 5 % of the packets sent after their
// successors (ctest's gige_burst_resend_test, gige_reorder_resend_test).
TEST(ResendTest, EveryFrameComesWholeAtOnePercentLoss) {
    const StreamRun run = Stream();
    EXPECT_EQ(run.complete, kFrames) << run.broken << " broken";
    EXPECT_EQ(run.untrue, 0u) << run.first_untrue;
    // The loss did happen, and resend made up for it.
    EXPECT_GT(run.resent_packets, kFrames);
}

// The camera offers resend and Aravis asks for the lost packets, but every resent packet is lost
// as well: the frames break as from a camera without resend, where at the same loss and seed
// with the resent packets arriving (ResendTest) every one comes whole. (A partial resend loss is
// made up by Aravis asking again as long as its timers allow, so how many frames break then
// depends on the machine's pace.)
TEST(ResendLossTest, FramesComeBrokenWhenTheResentPacketsAreLost) {
    const StreamRun run = Stream();
    EXPECT_EQ(run.complete + run.broken, kFrames);
    EXPECT_GT(run.broken, kFrames / 2);
    EXPECT_GT(run.resend_requests, kFrames / 2);
    EXPECT_EQ(run.resent_packets, 0u);
    EXPECT_EQ(run.untrue, 0u) << run.first_untrue;
}

TEST(NoResendTest, FramesComeBrokenAtOnePercentLoss) {
    const StreamRun run = Stream();
    EXPECT_EQ(run.complete + run.broken, kFrames);
    EXPECT_LT(run.complete, kFrames / 2);
    EXPECT_GT(run.broken, kFrames / 2);
    EXPECT_EQ(run.resent_packets, 0u);
    // What came whole is still the picture.
    EXPECT_EQ(run.untrue, 0u) << run.first_untrue;
}

// Every format the camera offers, each frame read as GigE Vision lays it out, in a region of the
// sensor away from its corner: the scene is the frame's own, its bars across the region's width
// and its ramps starting from the frame number at the region's pixel (0, 0). The region's odd
// width ends each row of a packed format in half a pair.
TEST(SceneTest, EveryFormatCarriesTheSceneOfItsFrameNumber) {
    constexpr gint kX = 40, kY = 30, kWidth = 203, kHeight = 101;
    struct Case {
        scenecheck::Format format;
        ArvPixelFormat code;
    };
    const Case cases[] = {
        {{"Mono8", Content::Mono, Layout::Byte, 8}, ARV_PIXEL_FORMAT_MONO_8},
        {{"Mono10", Content::Mono, Layout::Word, 10}, ARV_PIXEL_FORMAT_MONO_10},
        {{"Mono12", Content::Mono, Layout::Word, 12}, ARV_PIXEL_FORMAT_MONO_12},
        {{"Mono16", Content::Mono, Layout::Word, 16}, ARV_PIXEL_FORMAT_MONO_16},
        {{"Mono10Packed", Content::Mono, Layout::PackedPair, 10}, ARV_PIXEL_FORMAT_MONO_10_PACKED},
        {{"Mono12Packed", Content::Mono, Layout::PackedPair, 12}, ARV_PIXEL_FORMAT_MONO_12_PACKED},
        {{"BayerRG8", Content::Bayer, Layout::Byte, 8, "RGGB"}, ARV_PIXEL_FORMAT_BAYER_RG_8},
        {{"BayerGR8", Content::Bayer, Layout::Byte, 8, "GRBG"}, ARV_PIXEL_FORMAT_BAYER_GR_8},
        {{"BayerGB8", Content::Bayer, Layout::Byte, 8, "GBRG"}, ARV_PIXEL_FORMAT_BAYER_GB_8},
        {{"BayerBG8", Content::Bayer, Layout::Byte, 8, "BGGR"}, ARV_PIXEL_FORMAT_BAYER_BG_8},
        {{"RGB8", Content::Colour, Layout::Triplet, 8}, ARV_PIXEL_FORMAT_RGB_8_PACKED},
    };
    GError* error = nullptr;
    ArvCamera* camera = arv_camera_new("127.0.0.1", &error);
    ASSERT_NE(camera, nullptr) << (error != nullptr ? error->message : "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name);
        arv_camera_set_region(camera, kX, kY, kWidth, kHeight, &error);
        arv_camera_set_pixel_format_from_string(camera, c.format.name, &error);
        ASSERT_EQ(error, nullptr) << error->message;
        const gint payload = arv_camera_get_payload(camera, &error);
        ASSERT_EQ(static_cast<size_t>(payload), scenecheck::ImageBytes(c.format, kWidth, kHeight));
        ArvStream* stream = arv_camera_create_stream(camera, nullptr, nullptr, &error);
        ASSERT_NE(stream, nullptr) << (error != nullptr ? error->message : "");
        for (int i = 0; i < 4; ++i) {
            arv_stream_push_buffer(stream, arv_buffer_new(static_cast<size_t>(payload), nullptr));
        }
        arv_camera_start_acquisition(camera, &error);
        EXPECT_EQ(error, nullptr) << error->message;
        for (unsigned received = 0; received < 3; ++received) {
            ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, 3000000);
            if (buffer == nullptr) {
                ADD_FAILURE() << "no frame within 3 s after " << received;
                break;
            }
            EXPECT_EQ(arv_buffer_get_status(buffer), ARV_BUFFER_STATUS_SUCCESS);
            EXPECT_EQ(arv_buffer_get_image_pixel_format(buffer), c.code);
            gint x = 0, y = 0, width = 0, height = 0;
            arv_buffer_get_image_region(buffer, &x, &y, &width, &height);
            EXPECT_EQ(std::vector<gint>({x, y, width, height}), std::vector<gint>({kX, kY, kWidth, kHeight}));
            EXPECT_EQ(PictureMismatch(buffer, c.format, static_cast<size_t>(payload)), "");
            arv_stream_push_buffer(stream, buffer);
        }
        arv_camera_stop_acquisition(camera, nullptr);
        g_object_unref(stream);
    }
    g_clear_error(&error);
    g_object_unref(camera);
}

// With chunk mode on, each frame carries its frame ID and time stamp after the image, which
// Aravis's chunk parser finds and which agree with what the frame's leader said.
TEST(ChunkTest, FramesCarryTheirFrameIdAndTimestamp) {
    GError* error = nullptr;
    ArvCamera* camera = arv_camera_new("127.0.0.1", &error);
    ASSERT_NE(camera, nullptr) << (error != nullptr ? error->message : "");
    const gint image_bytes = arv_camera_get_payload(camera, &error);
    ASSERT_TRUE(arv_camera_are_chunks_available(camera, &error));
    arv_camera_set_chunk_mode(camera, TRUE, &error);
    arv_camera_set_chunks(camera, "FrameID,Timestamp", &error);
    ASSERT_EQ(error, nullptr) << error->message;
    const gint payload = arv_camera_get_payload(camera, &error);
    EXPECT_EQ(payload, image_bytes + 8 + 2 * 16);  // the image's tag, two chunks of 8 bytes with theirs
    ArvChunkParser* parser = arv_camera_create_chunk_parser(camera);
    ArvStream* stream = arv_camera_create_stream(camera, nullptr, nullptr, &error);
    ASSERT_NE(stream, nullptr) << (error != nullptr ? error->message : "");
    for (int i = 0; i < 8; ++i) {
        arv_stream_push_buffer(stream, arv_buffer_new(static_cast<size_t>(payload), nullptr));
    }
    arv_camera_start_acquisition(camera, &error);
    guint64 previous = 0;
    for (unsigned received = 0; received < 20; ++received) {
        ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, 3000000);
        ASSERT_NE(buffer, nullptr) << "no frame within 3 s after " << received;
        ASSERT_EQ(arv_buffer_get_status(buffer), ARV_BUFFER_STATUS_SUCCESS);
        EXPECT_TRUE(arv_buffer_has_chunks(buffer));
        const gint64 frame_id = arv_chunk_parser_get_integer_value(parser, buffer, "ChunkFrameID", &error);
        const gint64 timestamp = arv_chunk_parser_get_integer_value(parser, buffer, "ChunkTimestamp", &error);
        ASSERT_EQ(error, nullptr) << error->message;
        EXPECT_EQ(static_cast<guint64>(frame_id), arv_buffer_get_frame_id(buffer));
        EXPECT_EQ(static_cast<guint64>(timestamp), arv_buffer_get_timestamp(buffer));
        if (received > 0) {
            EXPECT_EQ(static_cast<guint64>(frame_id), previous % 65535 + 1);  // 16-bit ids, never 0
        }
        previous = static_cast<guint64>(frame_id);
        size_t size = 0;
        arv_buffer_get_data(buffer, &size);
        EXPECT_EQ(size, static_cast<size_t>(payload));
        EXPECT_EQ(PictureMismatch(buffer, kMono8, static_cast<size_t>(image_bytes)), "");
        arv_stream_push_buffer(stream, buffer);
    }
    arv_camera_stop_acquisition(camera, nullptr);
    g_clear_error(&error);
    g_object_unref(stream);
    g_object_unref(parser);
    g_object_unref(camera);
}

// Complete frames a fresh host gets from the camera within `count` pops (3 s at most each).
unsigned CompleteFrames(unsigned count) {
    GError* error = nullptr;
    ArvCamera* camera = arv_camera_new("127.0.0.1", &error);
    if (camera == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    unsigned complete = 0;
    ArvStream* stream = arv_camera_create_stream(camera, nullptr, nullptr, &error);
    if (stream != nullptr) {
        const gint payload = arv_camera_get_payload(camera, &error);
        for (int i = 0; i < 8; ++i) {
            arv_stream_push_buffer(stream, arv_buffer_new(static_cast<size_t>(payload), nullptr));
        }
        arv_camera_start_acquisition(camera, &error);
        for (unsigned i = 0; i < count; ++i) {
            ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, 3000000);
            if (buffer == nullptr) {
                break;
            }
            complete += arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS ? 1 : 0;
            arv_stream_push_buffer(stream, buffer);
        }
        arv_camera_stop_acquisition(camera, nullptr);
        g_object_unref(stream);
    }
    g_clear_error(&error);
    g_object_unref(camera);
    return complete;
}

// A camera that stops answering (its process stopped, as a camera unplugged) for longer than its
// heartbeat timeout has let its controller go when it answers again, so a new host takes it and
// streams; the host it left finds its control lost.
TEST(ReturnTest, ACameraBackFromSilenceIsTakenAnewAndStreams) {
    const char* pid_text = std::getenv("GVCAM_PID");
    ASSERT_NE(pid_text, nullptr);
    const auto pid = static_cast<pid_t>(std::atoi(pid_text));
    GError* error = nullptr;
    ArvCamera* left = arv_camera_new("127.0.0.1", &error);
    ASSERT_NE(left, nullptr) << (error != nullptr ? error->message : "");
    std::atomic<bool> lost{false};  // Aravis tells it from its heartbeat thread
    g_signal_connect(arv_camera_get_device(left), "control-lost",
                     G_CALLBACK(+[](ArvDevice*, gpointer flag) { *static_cast<std::atomic<bool>*>(flag) = true; }),
                     &lost);
    // The camera's own controller (this host) holds it: a second host is refused.
    EXPECT_EQ(CompleteFrames(1), 0u);

    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // past the 3000 ms heartbeat timeout
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(CompleteFrames(10), 10u);
    // The host it left learns it on its next heartbeat, within a second and a half.
    for (int i = 0; i < 30 && !lost; ++i) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(lost);
    g_clear_error(&error);
    g_object_unref(left);
}

// The camera runs with --vanish-after 1 --vanish-for 4: a second after the acquisition starts
// its frames stop, and once it answers again (having let the silent host's control go) a new
// host takes it and streams.
TEST(VanishTest, ACameraThatVanishedForAWhileIsTakenAnewOnItsReturn) {
    GError* error = nullptr;
    ArvCamera* left = arv_camera_new("127.0.0.1", &error);
    ASSERT_NE(left, nullptr) << (error != nullptr ? error->message : "");
    ArvStream* stream = arv_camera_create_stream(left, nullptr, nullptr, &error);
    ASSERT_NE(stream, nullptr) << (error != nullptr ? error->message : "");
    const gint payload = arv_camera_get_payload(left, &error);
    for (int i = 0; i < 8; ++i) {
        arv_stream_push_buffer(stream, arv_buffer_new(static_cast<size_t>(payload), nullptr));
    }
    arv_camera_start_acquisition(left, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    unsigned before = 0;  // frames until the camera went silent
    for (ArvBuffer* buffer = nullptr; before < 10000 && (buffer = arv_stream_timeout_pop_buffer(stream, 3000000));) {
        ++before;
        arv_stream_push_buffer(stream, buffer);
    }
    EXPECT_GT(before, 0u);
    EXPECT_LT(before, 10000u) << "the camera never went silent";
    g_object_unref(stream);
    g_object_unref(left);

    unsigned after = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (after == 0 && std::chrono::steady_clock::now() < deadline) {
        after = CompleteFrames(10);  // none while the camera does not answer
    }
    EXPECT_EQ(after, 10u);
}

}  // namespace
