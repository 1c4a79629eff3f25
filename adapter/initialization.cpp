// initialization.cpp - start-up banner, SDK binding and start, camera enumeration.
#include "adapter/initialization.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "adapter/adapter_state.h"
#include "adapter/shutdown.h"
#include "binding/api_path.h"
#include "diag/adapter_log.h"
#include "diag/environment_report.h"
#include "diag/host_identification.h"
#include "sdk/status_name.h"

namespace adapter {

namespace {

const char* const kEntryLabel = "GetVideoChannel";
// The adapter's version and build tag, shown in the start-up banner. Both come from the build
// (the project's version in CMakeLists.txt), which writes the same into the version resource.
constexpr int kAdapterVersionMajor = VELMIRA_VERSION_MAJOR;
constexpr int kAdapterVersionMinor = VELMIRA_VERSION_MINOR;
constexpr int kAdapterVersionPatch = VELMIRA_VERSION_PATCH;
const char* const kAdapterBuildTag = VELMIRA_BUILD_TAG;
// A listing that keeps changing between the counting and the listing call is given up after
// this many rounds rather than looping for ever.
constexpr int kMaxEnumerationRounds = 64;
// Kept exactly as the log's readers know it, stray blanks included; handed over by a function so
// that the compiler's format check does not object to the blank flags.
const char* CountFailedFormat() { return "% s: Error while enumerating cameras.Reason = % s(% d)\n"; }

void LogBanner() {
    AdapterLog(__LINE__, "#########################################\n");
    AdapterLog(__LINE__, "KorvexVelmiraAdapter MODULE INITIALIZATION\n");
    AdapterLog(__LINE__, "#########################################\n");
    AdapterLog(__LINE__, "%s: Adapter version: V%d.%d.%d.%s\n", kEntryLabel, kAdapterVersionMajor, kAdapterVersionMinor,
               kAdapterVersionPatch, kAdapterBuildTag);
}

// Starts the SDK; true when it is ready for the enumeration.
bool StartSdk(AdapterSession& session) {
    AdapterLog(__LINE__, "%s\n", "InitializeAdapter");
    const KvxError_t status = session.Sdk().KvxStartup(nullptr);
    const binding::ApiVersion sdk = session.Sdk().GetVersion();
    const binding::ApiVersion transform = session.Transform().GetVersion();
    if (status != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: FAILED. Reason=%s (%d). Korvex V%d.%d.%d.%d, ImageTransform V%d.%d.%d.%d\n",
                   "InitializeAdapter", StatusName(status), status, sdk.major, sdk.minor, sdk.patch, sdk.build,
                   transform.major, transform.minor, transform.patch, transform.build);
        return false;
    }
    AdapterLog(__LINE__, "%s: SUCCESS. Korvex V%d.%d.%d.%d, ImageTransform V%d.%d.%d.%d\n", "InitializeAdapter",
               sdk.major, sdk.minor, sdk.patch, sdk.build, transform.major, transform.minor, transform.patch,
               transform.build);
    return true;
}

// Steps that need an SDK folder; the exit handler is registered whatever they achieve.
void BindAndStartSdk(const std::filesystem::path& sdkHome) {
    std::error_code ignored;
    if (!std::filesystem::is_directory(sdkHome, ignored)) return;

    // A repeated initialisation: what the previous one opened and started is ended first, so that
    // the SDK gives the cameras to the new table and holds no buffer of the old one.
    EndPreviousStart(kEntryLabel);
    ReplaceSession(NewSession(sdkHome));
    AdapterSession& session = *g_session;
    if (session.LibrariesLoaded() && StartSdk(session)) {
        AdapterLog(__LINE__, "%s\n", "EnumCameras");
        EnumCameras(session.Sdk(), session.Table());
    }
    // The table is final now, full or empty.
    session.InstallChannels();
}

}  // namespace

void InitializeAdapter() {
    InitLog();
    LogBanner();
    AdapterLog(__LINE__, "%s: Running as admin: %d\n", kEntryLabel, isProcessRunningAsAdmin() ? 1 : 0);
    listAdapters();
    AdapterLog(__LINE__, "%s: Accessing channelID %d...\n", kEntryLabel, 0);

    // A session an earlier exit handler left is ended by this start as any other.
    g_sessionLeft = false;
    const std::filesystem::path sdkHome = GetKvxApiPath();
    CheckTriggerModel();
    BindAndStartSdk(sdkHome);

    // Without the handler nothing closes the cameras or shuts the SDK down when the host unloads
    // the adapter: that must be in the log.
    if (std::atexit(Exit) != 0) AdapterLog(__LINE__, "%s: WARNING: Exit could not be registered.\n", kEntryLabel);
}

void EnumCameras(CKorvelAPIAccess& sdk, CAdapterData& table) {
    const char* const label = "EnumCameras";

    uint32_t found = 0;
    KvxError_t status = sdk.KvxCamerasList(nullptr, 0u, &found, kKvxCameraInfoSize);
    if (status != KvxErrorSuccess) {
        AdapterLog(__LINE__, CountFailedFormat(), label, StatusName(status), status);
        return;
    }

    bool settled = false;
    for (int round = 0; round < kMaxEnumerationRounds && !settled; ++round) {
        table.Alloc(found);
        const uint32_t n = found;
        status = sdk.KvxCamerasList(table.cameraInfos.get(), n, &found, kKvxCameraInfoSize);
        if (found == n) {
            settled = true;
            break;
        }
        // Cameras came or went between the two calls: count again with the new number.
        table.Free();
        if (status != KvxErrorSuccess && status != KvxErrorMoreData) break;
    }
    if (!settled && status == KvxErrorSuccess) status = KvxErrorMoreData;

    if (status != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: Error while enumerating cameras. Reason=%s (%d)\n", label, StatusName(status),
                   status);
        if (table.cameraInfos) table.Free();
        return;
    }
    AdapterLog(__LINE__, "%s: Found %d camera(s)\n", label, found);
}

}  // namespace adapter
