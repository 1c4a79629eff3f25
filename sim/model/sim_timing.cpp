// sim_timing.cpp - the frame period of a camera: the rate asked for, the sensor's limit, and
// exposure plus read-out.
#include "sim/model/sim_timing.h"

#include <algorithm>
#include <cmath>

namespace kvxsim {

namespace {

// A camera that names neither its limit nor a rate runs at most at this rate.
constexpr double kDefaultFrameRate = 30;

double FloatOr(const FeatureSet& features, const char* name, double fallback) {
    double value = fallback;
    return features.FloatGet(name, &value) == KvxErrorSuccess ? value : fallback;
}

// The rate "AcquisitionFrameRate" asks for, 0 where the camera has none or it is switched off.
double RequestedRate(const FeatureSet& features) {
    KvxBool_t enabled = 1;
    if (features.Find("AcquisitionFrameRateEnable") &&
        features.BoolGet("AcquisitionFrameRateEnable", &enabled) == KvxErrorSuccess && enabled != 1) {
        return 0;
    }
    return FloatOr(features, "AcquisitionFrameRate", 0);
}

std::chrono::nanoseconds Nanoseconds(double seconds) { return std::chrono::nanoseconds(std::llround(seconds * 1e9)); }

}  // namespace

FrameTiming TimingOf(Camera& camera) {
    const CaptureDef& def = camera.Definition().capture;
    const FeatureSet& features = camera.Features(HandleKind::Camera);
    FrameTiming timing;
    timing.perBuffer = def.timing == Timing::Buffers && def.frameRate == 0;
    const double exposureUs = FloatOr(features, "ExposureTime", FloatOr(features, "ExposureTimeAbs", 0));
    const double exposure = std::max(0.0, exposureUs) * 1e-6;
    if (def.timing == Timing::Camera) timing.triggerDelay = Nanoseconds(exposure + def.readoutMicroseconds * 1e-6);
    if (def.frameRate > 0) {
        timing.period = Nanoseconds(1 / def.frameRate);
        return timing;
    }
    double period = exposure + def.readoutMicroseconds * 1e-6;
    const double requested = RequestedRate(features);
    const double limit = def.maxFrameRate > 0 || requested > 0 ? def.maxFrameRate : kDefaultFrameRate;
    if (limit > 0) period = std::max(period, 1 / limit);
    if (requested > 0) period = std::max(period, 1 / requested);
    timing.period = Nanoseconds(period);
    return timing;
}

void RefreshResultingFrameRate(Camera& camera) {
    FeatureSet& features = camera.Features(HandleKind::Camera);
    for (const char* name : {"ResultingFrameRate", "AcquisitionResultingFrameRate"}) {
        const Feature* feature = features.Find(name);
        if (feature == nullptr || feature->def.kind != FeatureKind::Float) continue;
        const double seconds = std::chrono::duration<double>(TimingOf(camera).period).count();
        features.SetMeasured(name, 1 / seconds);
    }
}

}  // namespace kvxsim
