// common_params.h - the host's exposure, trigger and region-of-interest record.
//
// The host owns the record and passes it by pointer; the adapter only reads it. Bytes 0-7 and
// 16-31 are the host's own and mean nothing here.
#pragma once

#include <cstddef>
#include <cstdint>

// Packed to 4 so that the record ends with the last field the adapter reads (60 bytes, no tail
// padding): copying it never reads past what the host is known to own.
#pragma pack(push, 4)
struct CommonParams {
    unsigned char host0[8];
    double exposure;  // seconds
    unsigned char host16[16];
    int32_t acqContinuous;        // 1: images one after another, 0: one image per request
    int32_t acqTriggered;         // 1: a hardware trigger paces acquisition
    int32_t acqTriggerLowToHigh;  // non-zero: rising edge, 0: falling edge
    int32_t roix;
    int32_t roiy;
    int32_t roiwidth;
    int32_t roiheight;
};
#pragma pack(pop)

static_assert(sizeof(CommonParams) == 60, "the adapter reads the host's record up to byte 60");
static_assert(offsetof(CommonParams, exposure) == 8, "");
static_assert(offsetof(CommonParams, acqContinuous) == 32, "");
static_assert(offsetof(CommonParams, acqTriggered) == 36, "");
static_assert(offsetof(CommonParams, acqTriggerLowToHigh) == 40, "");
static_assert(offsetof(CommonParams, roix) == 44, "");
static_assert(offsetof(CommonParams, roiy) == 48, "");
static_assert(offsetof(CommonParams, roiwidth) == 52, "");
static_assert(offsetof(CommonParams, roiheight) == 56, "");
