// info_command.cpp - "zikhost info": the adapter, the camera SDK and the transform library in use,
// with their versions as the adapter names them, and its log file.
//
// A host learns the versions only from the adapter's start banner in its log; with the log off
// they are not known, and zikhost says so rather than guess.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/zikhost/commands/commands.h"
#include "tools/zikhost/host/log_witness.h"
#include "tools/zikhost/host/paths.h"
#include "tools/zikhost/host/run_failure.h"
#include "tools/zikhost/host/text_table.h"

namespace zikhost {

namespace {

std::string Or(const std::string& known, const std::string& otherwise) { return known.empty() ? otherwise : known; }

}  // namespace

int ShowInfo(HostSession& session) {
    std::string failure;
    try {
        session.HandOut();
    } catch (const AdapterFailure& error) {
        failure = error.what();  // what is known is shown all the same
    }
    const LogWitness& log = session.Log();
    std::vector<std::string> entries;
    const bool read = log.Written() && ReadAdapterLog(entries);
    const AdapterVersions versions = VersionsFromLog(entries);
    const std::string unknown = read ? "not named in its log" : "not known: " + log.WhyUnread();

    TextTable table({"part", "version", "where"});
    table.Add({"adapter", Or(versions.adapter, unknown), ShownPath(session.AdapterPath())});
    const std::string home = session.Home().path.empty()
                                 ? std::string("none")
                                 : ShownPath(session.Home().path) + " (" + session.Home().origin + ")";
    table.Add({"camera SDK", Or(versions.sdk, unknown), home});
    table.Add({"image transform library", Or(versions.transform, unknown), "the same"});
    table.Print(stdout);
    std::printf("adapter log: %s\n", log.Described().c_str());
    if (!failure.empty()) throw AdapterFailure(failure);
    std::printf("%zu channel(s)\n", session.Channels().size());
    return kExitSuccess;
}

}  // namespace zikhost
