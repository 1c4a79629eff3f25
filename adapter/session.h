// session.h - everything one start of the adapter creates: both library bindings and the camera
// table, installed into the frame exchange while they exist.
//
// Built whole or not at all, installed behind one pointer (adapter_state.h) and taken down
// whole. Its destruction withdraws its channels from the exchange, then releases the SDK
// library, the table's memory and the transform library: the SDK must have been shut down before
// (ShutdownAdapter), so that it holds no buffer of the table any more.
#pragma once

#include <chrono>
#include <filesystem>

#include "adapter/camera_table.h"
#include "binding/image_transform_api_access.h"
#include "binding/korvel_api_access.h"
#include "channel/frame_exchange.h"

namespace adapter {

class AdapterSession {
public:
    // `lockWait` tells how long the withdrawal at the session's end may wait for the exchange's
    // mutex (0: as long as it takes), asked when the session goes.
    AdapterSession(const std::filesystem::path& sdkHome, FrameExchange& frames,
                   std::chrono::milliseconds (*lockWait)());
    ~AdapterSession();
    AdapterSession(const AdapterSession&) = delete;
    AdapterSession& operator=(const AdapterSession&) = delete;

    CKorvelAPIAccess& Sdk() { return sdk_; }
    CQLIImageTransformAPIAccess& Transform() { return transform_; }
    CAdapterData& Table() { return table_; }
    // True when both libraries are loaded with every entry point the adapter needs.
    bool LibrariesLoaded() const { return sdk_.IsLoaded() && transform_.IsLoaded(); }

    // Once the table holds its cameras: deliveries find their channels in it from now on, until
    // the session is withdrawn or destroyed. The table is not reallocated after it.
    void InstallChannels();
    // Withdraws the channels from the exchange before the session goes; false when `wait` (see
    // FrameLock) ran out and a delivery may still be using them.
    bool Withdraw(std::chrono::milliseconds wait);

private:
    // Destroyed bottom up: the SDK library first, the transform library last.
    CQLIImageTransformAPIAccess transform_;
    CAdapterData table_;
    CKorvelAPIAccess sdk_;
    FrameExchange& frames_;
    std::chrono::milliseconds (*lockWait_)();
    bool installed_ = false;
};

}  // namespace adapter
