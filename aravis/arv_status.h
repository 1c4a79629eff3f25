// arv_status.h - Aravis's errors as the contract's status codes, and a GError that frees itself.
#pragma once

#include <glib.h>

#include "sdk/kvx_status.h"

namespace kvxarv {

// The status for an Aravis error; KvxErrorSuccess for none.
KvxError_t StatusOf(const GError* error);

// The out-parameter of an Aravis call: pass `out()`, then read `status()`.
class ArvError {
public:
    ArvError() = default;
    ~ArvError() { g_clear_error(&error_); }
    ArvError(const ArvError&) = delete;
    ArvError& operator=(const ArvError&) = delete;

    GError** out() {
        g_clear_error(&error_);
        return &error_;
    }
    bool failed() const { return error_ != nullptr; }
    KvxError_t status() const { return StatusOf(error_); }
    const char* message() const { return error_ ? error_->message : ""; }

private:
    GError* error_ = nullptr;
};

}  // namespace kvxarv
