// status_name.cpp - the names of the camera SDK's status codes.
#include "sdk/status_name.h"

namespace {

struct StatusRow {
    int32_t code;
    const char* name;
};

#define KVX_STATUS_ROW(name, code) {code, #name},
constexpr StatusRow kStatusRows[] = {KVX_STATUS_CODES(KVX_STATUS_ROW)};
#undef KVX_STATUS_ROW

}  // namespace

const char* StatusName(int32_t status) {
    for (const StatusRow& row : kStatusRows)
        if (row.code == status) return row.name;
    return "Unknown Korvex Error";
}
