// commands.h - what zikhost does, one function per command; each returns the exit code.
#pragma once

#include <cstdint>
#include <string>

#include "tools/zikhost/host_session.h"

namespace zikhost {

int ListChannels(HostSession& session);
int ListFeatures(HostSession& session, int32_t channel);
int GetFeature(HostSession& session, int32_t channel, const std::string& name);
int SetFeature(HostSession& session, int32_t channel, const std::string& name, const std::string& value);
int ExecuteFeature(HostSession& session, int32_t channel, const std::string& name);

}  // namespace zikhost
