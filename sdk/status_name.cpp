// status_name.cpp - the names of the camera SDK's status codes.
#include "sdk/status_name.h"

#include "sdk/code_names.h"

namespace {
constexpr CodeName<int32_t> kStatusRows[] = {KVX_STATUS_CODES(KVX_CODE_NAME_ROW)};
}  // namespace

const char* StatusName(int32_t status) { return NameOfCode(kStatusRows, status, "Unknown Korvex Error"); }
