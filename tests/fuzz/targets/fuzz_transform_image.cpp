// fuzz_transform_image.cpp - the transform library's image records: any pixel format code, width
// and height is described or refused, and a source of exactly the bytes its description names is
// converted into an RGB8 target of its size, or refused, without reading or writing outside them.
// The bytes are the description's rows (rowStride x height): for a packed format whose rows do not
// end on a byte that is more than width x height x bits / 8, the size a camera's payload has.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sdk/kvx_image_transform.h"
#include "tests/harness/host_harness.h"
#include "tools/adapter_loader.h"

namespace {

// Codes the library knows, so that most inputs reach a conversion; the rest come raw.
const uint32_t kFormats[] = {0x01080001, 0x01100003, 0x010C0006, 0x01100005, 0x01100025, 0x01100007, 0x01080008,
                             0x01080009, 0x0108000A, 0x0108000B, 0x02180014, 0x02180015, 0x010A0046, 0x01100010};

struct Library {
    KvxSetImageInfoFromPixelFormat_t describe = nullptr;
    KvxImageTransform_t transform = nullptr;
    Library() {
        const std::string home = harness::JoinPath(harness::BinDirectory(), "../transform-home/bin");
        platform::ModuleHandle module =
            platform::LoadLibraryFromOwnDir(harness::JoinPath(home, platform::kTransformLibraryFile).c_str());
        describe = ExportedFunction<KvxSetImageInfoFromPixelFormat_t>(module, "KvxSetImageInfoFromPixelFormat");
        transform = ExportedFunction<KvxImageTransform_t>(module, "KvxImageTransform");
        if (!describe || !transform) std::abort();
    }
};

uint32_t Take(const uint8_t*& data, size_t& size, size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes && size > 0; ++i, ++data, --size) value |= uint32_t{*data} << (8 * i);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Library library;
    const uint32_t choice = Take(data, size, 1);
    uint32_t format = Take(data, size, 4);
    if (choice < 224) format = kFormats[choice % (sizeof kFormats / sizeof kFormats[0])];
    const uint32_t width = Take(data, size, 1) % 70, height = Take(data, size, 1) % 40;
    const uint32_t targetWidth = choice & 1 ? width : Take(data, size, 1) % 70;

    KvxImage source = {};
    source.size = kKvxImageSize;
    if (library.describe(format, width, height, &source) != KvxErrorSuccess) return 0;
    const uint64_t bytes = uint64_t{source.info.rowStride} * source.info.height;
    if (bytes > (1u << 20)) std::abort();
    // Exactly the bytes the description names, from the input and then zeros.
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    std::memcpy(pixels.data(), data, std::min<size_t>(size, pixels.size()));
    source.data = pixels.data();

    KvxImage target = {};
    target.size = kKvxImageSize;
    if (library.describe(kKvxPixelFormatRgb8, targetWidth, height, &target) != KvxErrorSuccess) return 0;
    std::vector<uint8_t> rgb(size_t{targetWidth} * height * 3 + 1, 0xA5);
    target.data = rgb.data();
    library.transform(&source, &target, nullptr, 0);
    if (rgb.back() != 0xA5) std::abort();  // written past the target's width x height x 3 bytes
    return 0;
}
