// Image status, attributes and delivery: what the host is told and what lands in its buffer.
#include <cstring>

#include "tests/adapter/frame_fixture.h"

using harness::CountContaining;
using harness::ExpectInOrder;
using harness::FindLine;

namespace frametest {
namespace {

constexpr uint64_t kFirstFrameId = 0xFFFFFFF0ull;  // the simulator's first frame ID
// Timestamp of the frame that carries kFirstFrameId.
constexpr uint64_t kFirstTimestamp = 0xFFFF0000ull;

// Adds the usual opening of these tests. HandOut must come first, since starting needs a channel,
// and the camera must be one that sends a frame for each start.
class ImageDeliveryTest : public FrameTest {
protected:
    // One start, one frame stored.
    void StartAndWait(int64_t channel = 0) {
        ASSERT_EQ(Start(channel), 0u) << text.str();
        // Any waiting frame satisfies this. A test that needs a second frame in the queue starts
        // again and waits for the number of callbacks instead.
        ASSERT_TRUE(WaitForImage(channel));
    }
};

// Everything not set here keeps its default, including the camera ID that the tests name as
// DEV_QG0001.
FrameCamera Camera(const std::string& format, int64_t width, int64_t height) {
    FrameCamera camera;
    camera.pixelFormat = format;
    camera.width = width;
    camera.height = height;
    return camera;
}

TEST_F(ImageDeliveryTest, StatusTellsWaitingEmptyAndUnavailable) {
    HandOut({FrameCamera()});
    EXPECT_EQ(ImageStatus(0), kImageStatusEmpty);
    ASSERT_EQ(Start(0), 0u);
    ASSERT_EQ(Start(0), 0u);
    // Both frames have to be in before the two fetches below. WaitForImage would return after the
    // first, and the second fetch could find the queue empty.
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 2));
    EXPECT_EQ(ImageStatus(0), kImageStatusReady);
    ImageBuffer image(64 * 48);
    uint32_t status = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Fetch(0, image.get(), status), 0u);
        // The status of a fetch speaks of the image just delivered, not of what remains: the
        // second fetch answers ready although it empties the queue.
        EXPECT_EQ(status, kImageStatusReady);
    }
    EXPECT_EQ(ImageStatus(0), kImageStatusEmpty);

    // With one camera the valid range is just 0; these are the values on either side of it. For
    // this call an unavailable channel is an answer and not an error: the result is 0, no text is
    // written and the status word says so.
    for (int64_t channel : {int64_t{1}, int64_t{-1}}) {
        uint32_t word = 0;
        text.Reset();
        EXPECT_EQ(Channel(0).GetImageStatus(text.get(), channel, &word), 0u);
        EXPECT_EQ(word, kImageStatusNoChannel) << channel;
        EXPECT_TRUE(text.Untouched());
    }
    text.Reset();
    // Without a place for the answer the call does fail, with a text.
    EXPECT_EQ(Channel(0).GetImageStatus(text.get(), 0, nullptr), 1u);
    EXPECT_EQ(text.str(), "GetImageStatus: ERROR. Invalid imageStatus pointer.");
}

TEST_F(ImageDeliveryTest, AttributesDescribeTheOldestFrameAndItsTimestampOnlyForLaterLayouts) {
    HandOut({Camera("Mono16", 640, 480)});
    // The offsets are set before the start, so the frame is taken with them.
    ASSERT_EQ(sim.SetInt("DEV_QG0001", "OffsetX", 8), 0);
    ASSERT_EQ(sim.SetInt("DEV_QG0001", "OffsetY", 4), 0);
    StartAndWait();
    struct Row {
        int32_t layoutLevel;
        bool timestamp;
    };
    // The last row repeats the second to show that asking for attributes leaves the frame in the
    // queue.
    for (const Row& row : {Row{44, false}, Row{45, true}, Row{45, true}}) {
        ImageAttributes attributes;
        // The fill makes unwritten fields visible: a field that still reads 0xEE in each byte was
        // not touched by the adapter.
        std::memset(&attributes, 0xEE, sizeof attributes);
        // Has to follow the fill, because this field is input: it tells the adapter which layout
        // the host knows. At 44 the timestamp must stay unwritten, from 45 on it is filled in.
        attributes.layoutLevel = row.layoutLevel;
        uint32_t status = 0xDEADBEEF;
        ASSERT_EQ(Attributes(0, attributes, status), 0u) << text.str();
        EXPECT_EQ(status, kImageStatusReady);
        EXPECT_EQ(attributes.width, 640u);
        EXPECT_EQ(attributes.height, 480u);
        // Counted in pixels: a Mono16 line of 640 pixels takes 1280 bytes.
        EXPECT_EQ(attributes.lineLength, 640u);
        EXPECT_EQ(attributes.imageType, kHostImageMono16);
        // The rectangle covers the whole delivered image and starts at 0, 0. Where the image lies
        // on the sensor is told by offsetX and offsetY alone.
        EXPECT_EQ(attributes.rectX, 0u);
        EXPECT_EQ(attributes.rectY, 0u);
        EXPECT_EQ(attributes.rectWidth, 640u);
        EXPECT_EQ(attributes.rectHeight, 480u);
        EXPECT_EQ(attributes.offsetX, 8u);
        EXPECT_EQ(attributes.offsetY, 4u);
        EXPECT_EQ(attributes.unused44, 0xEEEEEEEEu);
        // Asked again, the same frame is described: the first one's timestamp.
        EXPECT_EQ(attributes.timestamp, row.timestamp ? kFirstTimestamp : 0xEEEEEEEEEEEEEEEEull) << row.layoutLevel;
        EXPECT_TRUE(text.Untouched());
    }
    EXPECT_EQ(CountContaining(Log(), "GetImageAttributes: INFO offsetX=8, offsetY=4, width=640, height=480"), 3u);
}

TEST_F(ImageDeliveryTest, AttributesOfAnEmptyQueueAndOfARefusedChannel) {
    HandOut({FrameCamera()});
    ImageAttributes attributes = {};
    uint32_t status = 0xDEADBEEF;
    // An empty queue is a normal answer: the result is 0, and the status alone tells the host that
    // there is nothing to describe.
    EXPECT_EQ(Attributes(0, attributes, status), 0u);
    EXPECT_EQ(status, kImageStatusEmpty);
    EXPECT_TRUE(text.Untouched());

    status = 0xDEADBEEF;
    text.Reset();
    // The call goes through the descriptor of channel 0 but names channel 1; the channel number
    // passed in is what gets checked.
    EXPECT_EQ(Channel(0).GetImageAttributes(text.get(), 1, &attributes, &status), 1u);
    EXPECT_EQ(text.str(), "GetImageAttributes: ERROR. Invalid channelID=1. Available cameras=1");
    // The channel is refused before the status is written, so a host must look at the result
    // first.
    EXPECT_EQ(status, 0xDEADBEEFu) << "not written";
    text.Reset();
    EXPECT_EQ(Channel(0).GetImageAttributes(text.get(), 0, nullptr, &status), 1u);
    EXPECT_EQ(text.str(), "GetImageAttributes: ERROR. Invalid attributes pointer.");
}

TEST_F(ImageDeliveryTest, MonoFrameIsCopiedAsItIs) {
    HandOut({Camera("Mono8", 64, 48)});
    StartAndWait();
    ImageBuffer image(64 * 48);
    uint32_t status = 0xDEADBEEF;
    // Cleared once the frame is in, so the journal holds just what the fetch does.
    sim.ClearJournal();
    EXPECT_EQ(Fetch(0, image.get(), status), 0u);
    EXPECT_EQ(status, kImageStatusReady);
    EXPECT_TRUE(text.Untouched());
    EXPECT_EQ(image.Image(), Pattern(kFirstFrameId, 64 * 48));
    EXPECT_TRUE(image.GuardUntouched());
    // Comparing the whole journal also proves that the fetch made no other recorded call.
    EXPECT_EQ(sim.Journal(), std::vector<std::string>{"KvxCaptureFrameQueue(camera:DEV_QG0001, ptr, ptr) -> 0"})
        << "the frame goes back to the SDK";
    EXPECT_EQ(ImageStatus(0), kImageStatusEmpty);
}

// A payload that carries chunk data after the image: the host's buffer is sized for the image.
TEST_F(ImageDeliveryTest, MonoFrameWithChunkDataCopiesTheImageOnly) {
    FrameCamera camera = Camera("Mono12", 32, 16);
    camera.capture = R"("chunkBytes": 200)";
    HandOut({camera});
    StartAndWait();
    // Mono12 takes two bytes a pixel, so the image is 1024 bytes. The 200 chunk bytes follow it in
    // the frame, and copying the full payload would run into the guard.
    ImageBuffer image(32 * 16 * 2);
    uint32_t status = 0xDEADBEEF;
    EXPECT_EQ(Fetch(0, image.get(), status), 0u);
    EXPECT_EQ(image.Image(), Pattern(kFirstFrameId, 32 * 16 * 2));
    EXPECT_TRUE(image.GuardUntouched()) << "nothing of the chunk data beyond the image";
}

TEST_F(ImageDeliveryTest, ColourFramesArriveAsRedGreenAndBluePlanes) {
    struct Row {
        const char* format;
        int red, green, blue;  // where each colour sits in a source pixel
    };
    for (const Row& row : {Row{"RGB8", 0, 1, 2}, Row{"BGR8", 2, 1, 0}}) {
        FrameCamera camera = Camera(row.format, 4, 2);
        // Each row gets a camera of its own ID. HandOut then replaces the configuration and the
        // descriptors, so the rows do not share a channel.
        camera.id = row.format;
        HandOut({camera});
        StartAndWait();
        // Eight pixels of three colours: the planes start at bytes 0, 8 and 16.
        ImageBuffer image(24);
        uint32_t status = 0xDEADBEEF;
        EXPECT_EQ(Fetch(0, image.get(), status), 0u) << text.str();
        EXPECT_EQ(status, kImageStatusReady);
        const std::vector<uint8_t> source = Pattern(kFirstFrameId, 24);
        std::vector<uint8_t> planes(24);
        // The source interleaves the colours, so pixel i starts at byte 3 * i. For the second
        // pixel of RGB8, byte 3 (0xF3) goes to planes[1], byte 4 to planes[9] and byte 5 to
        // planes[17]; for BGR8, bytes 3 and 5 change places.
        for (size_t i = 0; i < 8; ++i) {
            planes[i] = source[3 * i + row.red];
            planes[8 + i] = source[3 * i + row.green];
            planes[16 + i] = source[3 * i + row.blue];
        }
        EXPECT_EQ(image.Image(), planes) << row.format;
        EXPECT_TRUE(image.GuardUntouched()) << row.format;
    }
}

// The first frame's mosaic, bytes 0xF0 to 0xF7: R G R G over G B G B, demosaiced bilinear with
// mirrored edges, worked by hand.
TEST_F(ImageDeliveryTest, BayerFrameArrivesAsThreeDemosaicedPlanes) {
    HandOut({Camera("BayerRG8", 4, 2)});
    StartAndWait();
    ImageAttributes attributes = {};
    uint32_t status = 0;
    ASSERT_EQ(Attributes(0, attributes, status), 0u);
    // The host is told of three planes rather than of a mosaic, and so provides 4 * 2 * 3 bytes
    // for a frame of 8.
    EXPECT_EQ(attributes.imageType, kHostImageRgbPlanes);
    ImageBuffer image(24);
    ASSERT_EQ(Fetch(0, image.get(), status), 0u) << text.str();
    EXPECT_EQ(status, kImageStatusReady);
    // In decimal the mosaic is 240 241 242 243 over 244 245 246 247. Red of the second pixel is
    // the mean of its neighbours, (240 + 242) / 2 = 241. Green of the first pixel has 241 on both
    // sides and 244 above and below through mirroring, which gives 242.5, rounded up to 243. Blue
    // of the third pixel in the top row is (245 + 247) / 2 = 246.
    const std::vector<uint8_t> planes = {240, 241, 242, 242, 240, 241, 242, 242,   // red
                                         243, 241, 244, 243, 244, 243, 246, 245,   // green
                                         245, 245, 246, 247, 245, 245, 246, 247};  // blue
    EXPECT_EQ(image.Image(), planes);
    EXPECT_TRUE(image.GuardUntouched());
}

TEST_F(ImageDeliveryTest, ConversionTargetFollowsThePixelFormat) {
    HandOut({Camera("RGB8", 8, 4)});
    // The transform library is a simulator of its own with a separate journal; `sim` does not show
    // its calls.
    harness::SimControl transform(harness::KorvexHome(), platform::kTransformLibraryFile);
    transform.ClearJournal();
    StartAndWait();
    // The target is prepared by the start, since nothing has been fetched yet.
    EXPECT_EQ(transform.Journal(), std::vector<std::string>{"KvxSetImageInfoFromPixelFormat(35127316, 8, 4, ptr) -> 0"})
        << "an RGB8 target of the camera's size";
    ImageAttributes attributes = {};
    uint32_t status = 0;
    ASSERT_EQ(Attributes(0, attributes, status), 0u);
    EXPECT_EQ(attributes.imageType, kHostImageRgbPlanes);
    ImageBuffer colour(8 * 4 * 3);
    EXPECT_EQ(Fetch(0, colour.get(), status), 0u);
    ASSERT_EQ(Stop(0), 0u);

    // Colour to Mono12: the target is dropped and frames are copied again, untouched by the transform.
    ASSERT_EQ(sim.SetEnum("DEV_QG0001", "PixelFormat", "Mono12"), 0);
    transform.ClearJournal();
    StartAndWait();
    EXPECT_NE(FindLine(Log(), "AllocateVideoBuffers: Incoming video format: KvxPixelFormatMono12 Channel: 0"), -1);
    ImageBuffer mono(8 * 4 * 2);
    EXPECT_EQ(Fetch(0, mono.get(), status), 0u);
    // Frame IDs run on across the stop and the new start, so this is the second frame and not the
    // first again.
    EXPECT_EQ(mono.Image(), Pattern(kFirstFrameId + 1, 8 * 4 * 2));
    // The journal was cleared before the start, so neither the start nor the fetch called the
    // transform library.
    EXPECT_TRUE(transform.Journal().empty());

    // A format outside the six mono ones is converted, whatever its family.
    ASSERT_EQ(Stop(0), 0u);
    // Mono10p is packed and is not copied as it is, although its name says mono. The host gets
    // three planes for it, through the same RGB8 target as before.
    ASSERT_EQ(sim.SetEnum("DEV_QG0001", "PixelFormat", "Mono10p"), 0);
    StartAndWait();
    // No clearing is needed here: the journal was found empty above, so this one call belongs to
    // the latest start.
    EXPECT_EQ(transform.Journal(),
              std::vector<std::string>{"KvxSetImageInfoFromPixelFormat(35127316, 8, 4, ptr) -> 0"});
    ASSERT_EQ(Attributes(0, attributes, status), 0u);
    EXPECT_EQ(attributes.imageType, kHostImageRgbPlanes);
}

TEST_F(ImageDeliveryTest, EmptyQueueIsLoggedWithoutALineEnd) {
    HandOut({FrameCamera()});
    // Far smaller than an image, which is enough because nothing may be written when the queue is
    // empty.
    ImageBuffer image(16);
    uint32_t status = 0xDEADBEEF;
    EXPECT_EQ(Fetch(0, image.get(), status), 0u);
    EXPECT_EQ(status, kImageStatusEmpty);
    EXPECT_TRUE(text.Untouched());
    EXPECT_TRUE(image.GuardUntouched());
    // The result does not matter, as the channel was never started; the call is here to write
    // another log entry.
    Stop(0);  // any later entry follows on the same line
    // The unsplit log is needed, because the check is about what stands between two entries.
    const std::string raw = env.RawLog();
    const std::string line = "GetImage: ERRIR, FIFO empty, pending.";
    const size_t at = raw.find(line);
    ASSERT_NE(at, std::string::npos);
    // The character right after the message has to be the bracket that opens the next entry, with
    // no line break in between.
    EXPECT_EQ(raw.compare(at + line.size(), 1, "["), 0) << raw.substr(at, 60);
}

TEST_F(ImageDeliveryTest, NullDestinationFailsAndTheFrameStays) {
    HandOut({FrameCamera()});
    StartAndWait();
    uint32_t status = 0;
    EXPECT_EQ(Fetch(0, nullptr, status), 1u);
    EXPECT_EQ(status, kImageStatusFailed);
    EXPECT_EQ(text.str(), "GetImage: ERROR. Invalid destination pointer. channelID=0.");
    // The destination is checked before the frame is taken from the queue, so the host can repeat
    // the call with a valid pointer.
    EXPECT_EQ(ImageStatus(0), kImageStatusReady);
}

TEST_F(ImageDeliveryTest, RefusedChannelsFailWithTheFailedStatus) {
    HandOut({FrameCamera()});
    ImageBuffer image(16);
    uint32_t status = 0;
    text.Reset();
    // Unlike GetImageAttributes, this call writes the failed status when it refuses a channel.
    EXPECT_EQ(Channel(0).GetImage(text.get(), 1, image.get(), &status), 1u);
    EXPECT_EQ(status, kImageStatusFailed);
    EXPECT_EQ(text.str(), "GetImage: ERROR. Invalid channelID=1. Available cameras=1");
    text.Reset();
    EXPECT_EQ(Channel(0).GetImage(text.get(), 0, image.get(), nullptr), 1u);
    EXPECT_EQ(text.str(), "GetImage: ERROR. Invalid imageStatus pointer.");
}

TEST_F(ImageDeliveryTest, FailedGiveBackIsReportedButTheImageIsDelivered) {
    HandOut({FrameCamera()});
    StartAndWait();
    // Set when the frame is already waiting, so the next queueing call, and the one that meets the
    // fault, is the give-back in the fetch.
    sim.InjectFault("KvxCaptureFrameQueue", nullptr, -13, 1);
    ImageBuffer image(64 * 48);
    uint32_t status = 0xDEADBEEF;
    // The image is complete by the time the give-back fails, so the result stays 0 and the text is
    // the one sign of trouble. A host that looks just at result and status will not notice it.
    EXPECT_EQ(Fetch(0, image.get(), status), 0u);
    EXPECT_EQ(status, kImageStatusReady);
    EXPECT_EQ(image.Image(), Pattern(kFirstFrameId, 64 * 48));
    const std::string expected = "GetImage: ERROR while re-queuing frame. channelID=0. Reason=KvxErrorOther (-13)";
    EXPECT_EQ(text.str(), expected);
    // The log entry is the host's text with the code appended once more.
    EXPECT_NE(FindLine(Log(), expected + ", (-13)"), -1);
    // The frame leaves the queue although its buffer did not go back, so it is not delivered
    // twice.
    EXPECT_EQ(ImageStatus(0), kImageStatusEmpty);
}

// A conversion that fails is reported: the host's buffer holds no new image.
TEST_F(ImageDeliveryTest, FailedConversionIsReportedAndTheFrameGoesBack) {
    HandOut({Camera("RGB8", 4, 2)});
    harness::SimControl transform(harness::KorvexHome(), platform::kTransformLibraryFile);
    ASSERT_EQ(Start(0), 0u);
    ASSERT_EQ(Start(0), 0u);
    // Two frames must be waiting, so that the fetch after the failed one can show which frame
    // comes next.
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 2));
    // The fault is set on the transform library, not on `sim`, and is used up by the first fetch;
    // the second converts normally.
    transform.InjectFault("KvxImageTransform", nullptr, -17, 1);
    sim.ClearJournal();
    ImageBuffer image(24);
    uint32_t status = 0;
    EXPECT_EQ(Fetch(0, image.get(), status), 1u);
    EXPECT_EQ(status, kImageStatusFailed);
    EXPECT_EQ(text.str(), "GetImage: ERROR. Image conversion failed. channelID=0.");
    ExpectInOrder(Log(), {"GetImage: ERROR. KvxImageTransform failed. Reason=KvxErrorNotImplemented (-17)",
                          "GetImage: ERROR. Image conversion failed. channelID=0."});
    // A failed conversion still gives the buffer back, and does so once. Without that each failure
    // would take a record out of circulation.
    EXPECT_EQ(sim.Journal(), std::vector<std::string>{"KvxCaptureFrameQueue(camera:DEV_QG0001, ptr, ptr) -> 0"});
    EXPECT_TRUE(image.GuardUntouched());

    // The next image is the second frame: the failed one left the queue.
    EXPECT_EQ(Fetch(0, image.get(), status), 0u) << text.str();
    EXPECT_EQ(status, kImageStatusReady);
    std::vector<uint8_t> source = Pattern(kFirstFrameId + 1, 24);
    // The second frame starts with 0xF1, the first with 0xF0. Bytes 0 and 8 are red and green of
    // the first pixel, enough to tell that the second frame arrived as planes.
    EXPECT_EQ(image.Image()[0], source[0]);
    EXPECT_EQ(image.Image()[8], source[1]);
}

// A host in manual mode writes "PixelFormat" (the payload stays the same) and starts again while
// a frame of the old format waits: that frame is delivered as its attributes announced it, into
// a buffer sized from them, and the next one in the new format.
TEST_F(ImageDeliveryTest, FrameWaitingThroughAFormatChangeIsDeliveredAsItsAttributesSay) {
    struct Row {
        const char* from;
        const char* to;
        uint32_t oldResult, oldStatus;  // the waiting frame of the old format
    };
    for (const Row& row :
         {Row{"Mono8", "BayerRG8", 0, kImageStatusReady}, Row{"BayerRG8", "Mono8", 1, kImageStatusFailed}}) {
        FrameCamera camera = Camera(row.from, 8, 4);
        camera.id = std::string("DEV_") + row.from;
        camera.capture = R"("lockedWhileStreaming": [])";  // its format changes while it streams
        HandOut({camera});
        StartAndWait();
        text.Reset();
        ASSERT_EQ(Channel(0).WriteValue(text.get(), 0, "PixelFormat", row.to), 0u) << text.str();
        ASSERT_EQ(Start(0), 0u) << text.str();
        ASSERT_TRUE(WaitForCallbacks(camera.id.c_str(), 2));

        for (int frame = 0; frame < 2; ++frame) {
            const std::string format = frame == 0 ? row.from : row.to;
            const std::string where = format + " frame after " + row.from + " -> " + row.to;
            ImageAttributes attributes = {};
            uint32_t status = 0;
            ASSERT_EQ(Attributes(0, attributes, status), 0u) << where;
            const bool mono = format == "Mono8";
            EXPECT_EQ(attributes.imageType, mono ? kHostImageMono8 : kHostImageRgbPlanes) << where;
            ImageBuffer image(size_t{attributes.width} * attributes.height * (mono ? 1 : 3));
            sim.ClearJournal();
            const uint32_t result = Fetch(0, image.get(), status);
            EXPECT_TRUE(image.GuardUntouched()) << where;
            EXPECT_EQ(sim.Journal(),
                      std::vector<std::string>{"KvxCaptureFrameQueue(camera:" + camera.id + ", ptr, ptr) -> 0"})
                << where << ": the record goes back";
            if (frame == 1) {
                EXPECT_EQ(result, 0u) << where << ": " << text.str();
                EXPECT_EQ(status, kImageStatusReady) << where;
                continue;
            }
            EXPECT_EQ(result, row.oldResult) << where;
            EXPECT_EQ(status, row.oldStatus) << where;
            if (mono)
                EXPECT_EQ(image.Image(), Pattern(kFirstFrameId, 8 * 4)) << where;
            else
                EXPECT_EQ(text.str(), "GetImage: ERROR. Image conversion failed. channelID=0.") << where;
        }
    }
}

// A packed frame whose rows do not end on a byte: the camera sends one bit stream (3 x 4 pixels
// of 10 bits are 15 bytes), the transform library reads byte-aligned rows (16 bytes). The
// conversion fails rather than read past the frame.
TEST_F(ImageDeliveryTest, PackedFrameShorterThanTheLibrarysRowsIsNotReadPastItsEnd) {
    HandOut({Camera("Mono10p", 3, 4)});
    StartAndWait();
    // Three planes of 12 pixels, although the source format is mono.
    ImageBuffer image(3 * 4 * 3);
    uint32_t status = 0;
    EXPECT_EQ(Fetch(0, image.get(), status), 1u);
    EXPECT_EQ(status, kImageStatusFailed);
    // The host reads the same text as after a failed transform call; the two sizes that explain
    // the refusal are in the log.
    EXPECT_EQ(text.str(), "GetImage: ERROR. Image conversion failed. channelID=0.");
    EXPECT_NE(FindLine(Log(),
                       "GetImage: ERROR. The transform library would read 16 bytes of a frame of 15 bytes "
                       "(KvxPixelFormatMono10p, 3 x 4). channelID=0."),
              -1);
    EXPECT_TRUE(image.GuardUntouched());
}

// A frame whose size is not the conversion target's is not converted into a buffer the host
// sized after the frame.
TEST_F(ImageDeliveryTest, ColourFrameOfAnotherSizeThanTheTargetFails) {
    FrameCamera camera = Camera("RGB8", 4, 2);
    camera.features = R"({"name": "PayloadSize", "type": "Int", "value": 4096},)";
    camera.capture = R"("lockedWhileStreaming": [])";  // its size changes while it streams
    HandOut({camera});
    StartAndWait();
    ASSERT_EQ(sim.SetInt("DEV_QG0001", "Width", 8), 0);
    ASSERT_EQ(Start(0), 0u) << "the same payload: the target follows the new size";
    ImageBuffer image(24);  // the oldest frame is 4 x 2
    uint32_t status = 0;
    EXPECT_EQ(Fetch(0, image.get(), status), 1u);
    EXPECT_EQ(status, kImageStatusFailed);
    EXPECT_TRUE(image.GuardUntouched());
    EXPECT_NE(FindLine(Log(),
                       "GetImage: ERROR. A frame of 4 x 2 pixels in 4096 bytes does not fit the conversion target "
                       "of 8 x 2 pixels. channelID=0."),
              -1);
}

}  // namespace
}  // namespace frametest
