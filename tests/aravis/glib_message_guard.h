// glib_message_guard.h - warnings and critical messages of GLib and Aravis as test failures.
#pragma once

#include <string>

namespace fakecam {

// Call first in main: from then on every warning, critical or error message logged through GLib,
// on any thread, is recorded (and still printed).
void RecordGlibWarnings();

// Fails the running case for every message recorded since the last call (fixtures call it from
// TearDown); true when there was none. `RecordGlibWarnings` must have been called.
bool ExpectNoGlibWarnings();

// The lines of `output` that are GLib warning, critical or error messages ("... CRITICAL **: ..."),
// as a child process prints them; "" when there are none.
std::string GlibWarningLines(const std::string& output);

}  // namespace fakecam
