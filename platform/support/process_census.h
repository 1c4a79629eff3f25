// process_census.h - what a process holds of the system's limited things, for tests that check a
// loop of loads and unloads leaves the process as it found it. A library of its own
// (velmira_platform_census) that only the tests link.
#pragma once

namespace platform {

struct ProcessCensus {
    // Open handles (Windows), open file descriptors (POSIX).
    long handles = -1;
    // TLS slots in use, of the 1,088 a Windows process has; -1 where there is no such limit.
    long tlsSlots = -1;
};

ProcessCensus TakeProcessCensus();

}  // namespace platform
