// sim_settings.h - what a host wrote to the simulated cameras of an SDK home, kept across
// processes as a powered camera keeps it.
//
// One small file beside the home's configuration holds, per camera ID, the camera's own features
// written since its last reset, as text (FeatureSet::ValueText). Every write replaces the whole
// file through a temporary file and a rename, so that another process reads the old file or the
// new one, never half of one. Two processes that write at the same moment may lose one of the
// two writes, as two hosts fighting over one camera would.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kvxsim {

using SavedSettings = std::vector<std::pair<std::string, std::string>>;  // feature, value text

// Read at the camera's open: empty when the file, or the camera in it, is not there.
SavedSettings LoadSettings(const std::string& path, const std::string& cameraId);
// One feature's new value; false when the file could not be written.
bool SaveSetting(const std::string& path, const std::string& cameraId, const std::string& feature,
                 const std::string& text);
// The camera's reset: it forgets everything written to it.
bool ForgetSettings(const std::string& path, const std::string& cameraId);

}  // namespace kvxsim
