// process_census_posix.cpp - open file descriptors of this process; POSIX has no TLS slot limit.
#include <dirent.h>

#include "platform/support/process_census.h"

namespace platform {

ProcessCensus TakeProcessCensus() {
    ProcessCensus census;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return census;
    long entries = 0;
    while (const dirent* entry = readdir(folder))  // NOLINT(concurrency-mt-unsafe): one reader of its own stream
        if (entry->d_name[0] != '.') ++entries;
    (void)closedir(folder);
    census.handles = entries - 1;  // the folder's own descriptor
    return census;
}

}  // namespace platform
