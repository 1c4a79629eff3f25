// random_host_steps.h - what the random host does, as a list of steps drawn from a seed: every host
// callback and what the SDK side does meanwhile. A list is text, so that a failing one can be
// printed, shrunk and replayed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace randomhost {

// X(name, exclusive): an exclusive step runs while no other host thread runs.
// clang-format off
#define RANDOM_HOST_OPS(X)                                                                                       \
    /* the host */                                                                                               \
    X(HandOut, true)        /* GetVideoChannel for 0, 1, ... until it answers 1: a new session */               \
    X(GetChannel, false)    /* GetVideoChannel for one index other than 0 */                                     \
    X(Release, false)       /* ReleaseVideoChannel */                                                            \
    X(Setup, false)         /* SetupCommonParams: a = mode (or a raw flag pair), b = exposure, c = ROI */        \
    X(Start, false)         /* StartAcquisition */                                                               \
    X(Stop, false)          /* StopAcquisition */                                                                \
    X(Status, false)        /* GetImageStatus */                                                                 \
    X(Attributes, false)    /* GetImageAttributes alone, a = layout level */                                     \
    X(Fetch, false)         /* GetImageAttributes, then GetImage into a buffer sized from them */                \
    X(FetchNull, false)     /* GetImage without a destination */                                                 \
    X(Read, false)          /* ReadValue(s1) */                                                                  \
    X(Write, false)         /* WriteValue(s1, s2) */                                                             \
    X(Execute, false)       /* ExecuteCommand(s1) */                                                             \
    X(FeatureName, false)   /* GetFeatureName(a) */                                                              \
    X(FeatureType, false)   /* GetFeatureType(s1) */                                                             \
    X(ValidEnum, false)     /* GetValidEnum(s1, a) */                                                            \
    X(FeatureAttr, false)   /* GetFeatureAttr(s1, a) */                                                          \
    /* the SDK side */                                                                                           \
    X(Fault, false)         /* s1 entry point fails with a, s2 feature or "", b times (-1 for good), c skip */   \
    X(TransformFault, false) /* the same in the transform library */                                             \
    X(ClearFaults, false)   /* every fault of both libraries cleared */                                          \
    X(SdkPixelFormat, false) /* the camera of channel `channel` changes its PixelFormat to s1 itself */          \
    X(SdkSize, false)       /* ... its Width (s1 == "Width") or Height to a */                                   \
    X(LineEdge, false)      /* a rising edge on Line0 of that camera */                                          \
    X(HotPlug, true)        /* one more camera at the next listing */                                            \
    X(CameraLost, true)     /* the configuration changes under the adapter: every handle it holds is gone */     \
    X(Checkpoint, true)     /* the records of every channel are counted */
// clang-format on

enum class Op {
#define RANDOM_HOST_OP_ENUM(name, exclusive) name,
    RANDOM_HOST_OPS(RANDOM_HOST_OP_ENUM)
#undef RANDOM_HOST_OP_ENUM
};

const char* OpName(Op op);
bool IsExclusive(Op op);

struct Step {
    int thread = 0;
    Op op = Op::Checkpoint;
    int64_t channel = 0;
    int64_t a = 0, b = 0, c = 0;
    std::string s1, s2;
};

// The cameras a sequence starts with, drawn from the same seed.
struct CameraSpec {
    std::string id;
    int64_t width = 64, height = 48;
    std::string pixelFormat = "Mono8";
    std::string trigger = "Software";  // "" free run, "Line0" hardware
    int64_t frameRate = 0;             // 0: as fast as buffers are queued
    int64_t incompleteEvery = 0;
    int64_t chunkBytes = 0;
    bool startReturnsAfterFrame = false;
    bool leftOpen = true;
};

// How a sequence ends, after its closing session: the host unloads the adapter as usual, or one
// of its threads is still inside a callback (a command the SDK holds for 10 s) while the host
// unloads the adapter or while the process ends with the adapter loaded.
enum class Ending { kUnload, kBusyUnload, kBusyEnd };

struct Sequence {
    uint64_t seed = 0;
    int threads = 1;
    Ending ending = Ending::kUnload;
    std::vector<CameraSpec> cameras;
    std::vector<Step> steps;
};

Sequence DrawSequence(uint64_t seed, size_t stepCount, int threads);

// One step a line, every text percent-escaped; the first lines carry the seed and the cameras.
std::string FormatSequence(const Sequence& sequence);
bool ParseSequence(const std::string& text, Sequence& sequence);
std::string Describe(const Step& step);

// The simulator configuration of the cameras, and the one where the camera `lost` is gone.
// With `lingering`, the SDK holds every run of the command "Linger" (which every drawn camera
// has) for 10 s.
std::string ConfigurationJson(const std::vector<CameraSpec>& cameras, bool lingering = false);
std::string CameraJson(const CameraSpec& camera);
// The names of the features every drawn camera has, and the entries of its PixelFormat.
const std::vector<std::string>& CameraFeatureNames();
const std::vector<std::string>& PixelFormatNames();

}  // namespace randomhost
