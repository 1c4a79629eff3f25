// background_release.cpp - the last unreference of a lost camera's objects, off the caller's thread.
#include "aravis/background_release.h"

#include <thread>

namespace kvxarv {

void ReleaseInBackground(gpointer object) {
    if (object == nullptr) return;
    // Detached: the process may end before the time-outs do, and nothing waits for it.
    std::thread([object] { g_object_unref(object); }).detach();
}

}  // namespace kvxarv
