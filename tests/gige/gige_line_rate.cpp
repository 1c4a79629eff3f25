// gige_line_rate [SECONDS] - not a test: every gvcam camera on 127.0.0.1 ... 127.0.0.N (N from
// the command line of with_gvcam.sh, see gige/README.md) streams at 1 GigE's line rate at once,
// 119.0 MB/s of image payload with 1500-byte packets, straight through Aravis for SECONDS (10
// unless given). Prints each camera's payload rate and its frames (complete, incomplete, lost: the
// ids between the first and the last frame that never came), then the figure
//   gige-line-rate: RATIO (goal >= 0.98)
// the slowest camera's payload of complete frames against the line rate.
#include <arv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kLineRate = 119.0e6;  // bytes of payload a second

struct Count {
    std::string address;
    guint64 complete = 0, incomplete = 0, lost = 0, bytes = 0;
    bool opened = false;
};

void Run(Count& count, double seconds) {
    GError* error = nullptr;
    ArvCamera* camera = arv_camera_new(count.address.c_str(), &error);
    if (camera == nullptr) {
        g_clear_error(&error);
        return;
    }
    const gint payload = arv_camera_get_payload(camera, &error);
    arv_camera_set_frame_rate(camera, kLineRate / payload, &error);
    ArvStream* stream = arv_camera_create_stream(camera, nullptr, nullptr, &error);
    if (stream == nullptr || error != nullptr) {
        g_clear_error(&error);
        g_object_unref(camera);
        return;
    }
    count.opened = true;
    for (int i = 0; i < 16; ++i) {
        arv_stream_push_buffer(stream, arv_buffer_new(static_cast<size_t>(payload), nullptr));
    }
    arv_camera_start_acquisition(camera, &error);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    guint64 last_id = 0;
    while (std::chrono::steady_clock::now() < end) {
        ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, 1000000);
        if (buffer == nullptr) {
            continue;
        }
        const guint64 id = arv_buffer_get_frame_id(buffer);
        if (last_id != 0) {
            const guint64 step = id > last_id ? id - last_id : id + 65535 - last_id;  // 16-bit ids skip 0
            count.lost += step - 1;
        }
        last_id = id;
        if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
            ++count.complete;
            count.bytes += static_cast<guint64>(payload);
        } else {
            ++count.incomplete;
        }
        arv_stream_push_buffer(stream, buffer);
    }
    arv_camera_stop_acquisition(camera, nullptr);
    g_clear_error(&error);
    g_object_unref(stream);
    g_object_unref(camera);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int cameras = argc > 2 ? std::atoi(argv[2]) : 4;
    std::vector<Count> counts(static_cast<size_t>(std::max(cameras, 1)));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < counts.size(); ++i) {
        counts[i].address = "127.0.0." + std::to_string(i + 1);
        threads.emplace_back([&count = counts[i], seconds] { Run(count, seconds); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    double slowest = 1e300;
    for (const Count& count : counts) {
        if (!count.opened) {
            std::fprintf(stderr, "gige_line_rate: no camera at %s\n", count.address.c_str());
            return 1;
        }
        const double rate = static_cast<double>(count.bytes) / seconds;
        slowest = std::min(slowest, rate);
        std::printf("%s: %.1f MB/s of complete frames; %llu complete, %llu incomplete, %llu lost\n",
                    count.address.c_str(), rate / 1e6, static_cast<unsigned long long>(count.complete),
                    static_cast<unsigned long long>(count.incomplete), static_cast<unsigned long long>(count.lost));
    }
    std::printf("gige-line-rate: %.2f (goal >= 0.98)\n", slowest / kLineRate);
    return 0;
}
