// fake_camera_main.cpp - the main of a test program against the fake camera: only inside a
// loopback-only network namespace, and every GLib warning or critical message fails its case.
#include <gtest/gtest.h>

#include "tests/aravis/fake_camera_support.h"
#include "tests/aravis/glib_message_guard.h"

int main(int argc, char** argv) {
    fakecam::RequireLoopbackOnlyNamespace();
    fakecam::RecordGlibWarnings();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
