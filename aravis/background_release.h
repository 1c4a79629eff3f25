// background_release.h - dropping the last reference to an Aravis object of a lost camera without
// waiting for it.
#pragma once

#include <glib-object.h>

namespace kvxarv {

// Unreferences `object` on a thread of its own. A GigE Vision device or stream whose camera
// stopped answering says goodbye to it when finalised, and each such request waits out the
// protocol's retries (about 2.5 s); nobody needs that answer.
void ReleaseInBackground(gpointer object);

}  // namespace kvxarv
