// commands.h - what zikhost does, one function per command; each returns the exit code.
#pragma once

#include <cstdint>
#include <string>

#include "tools/zikhost/acquisition/acquisition_options.h"
#include "tools/zikhost/host/host_session.h"

namespace zikhost {

int ListChannels(HostSession& session);
int ShowInfo(HostSession& session);
int ListFeatures(HostSession& session, int32_t channel);
int GetFeature(HostSession& session, int32_t channel, const std::string& name);
int SetFeature(HostSession& session, int32_t channel, const std::string& name, const std::string& value);
int ExecuteFeature(HostSession& session, int32_t channel, const std::string& name);

struct GrabOptions {
    AcquisitionOptions acquisition;
    std::string outDir = ".";
};

// UsageError, with the system's reason, when `folder` cannot be made or takes no files.
void RequireUsableFolder(const std::string& folder);
int Grab(HostSession& session, const GrabOptions& options);
int Stream(HostSession& session, const AcquisitionOptions& options);

struct ViewOptions {
    AcquisitionOptions acquisition;
    std::string listen = "127.0.0.1:0";  // ADDRESS:PORT; port 0: one the system chooses
    std::string outDir = ".";            // for the page's snapshots
};

// Streams the channel while a local web page shows it, until Ctrl-C (or --seconds).
int View(HostSession& session, const ViewOptions& options);

}  // namespace zikhost
