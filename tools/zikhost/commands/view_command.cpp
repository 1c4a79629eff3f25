// view_command.cpp - "zikhost view": the channel streams while a local web page shows it.
#include <atomic>
#include <cstdio>
#include <memory>

#include "tools/zikhost/acquisition/acquisition_run.h"
#include "tools/zikhost/commands/commands.h"
#include "tools/zikhost/host/log_witness.h"
#include "tools/zikhost/host/run_failure.h"
#include "tools/zikhost/view/http_server.h"
#include "tools/zikhost/view/live_frame.h"
#include "tools/zikhost/view/live_rates.h"
#include "tools/zikhost/view/view_access.h"
#include "tools/zikhost/view/view_service.h"

namespace zikhost {

namespace {

constexpr int kJpegQuality = 85;

// "ADDRESS:PORT", the address an IPv4 literal or an IPv6 one in brackets; UsageError otherwise.
void SplitListen(const std::string& listen, std::string& address, uint16_t& port) {
    const size_t colon = listen.rfind(':');
    const std::string portText = colon == std::string::npos ? std::string() : listen.substr(colon + 1);
    if (colon == std::string::npos || portText.empty() || portText.size() > 5 ||
        portText.find_first_not_of("0123456789") != std::string::npos || std::stoul(portText) > 65535)
        throw UsageError("--listen \"" + listen + "\" is not ADDRESS:PORT (e.g. 127.0.0.1:8080; port 0: any free one)");
    address = listen.substr(0, colon);
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    port = static_cast<uint16_t>(std::stoul(portText));
}

}  // namespace

int View(HostSession& session, const ViewOptions& options) {
    RequireUsableFolder(options.outDir);
    std::string address;
    uint16_t port = 0;
    SplitListen(options.listen, address, port);
    const HostChannel& channel = session.Use(options.acquisition.channel);

    LiveFrame live(kJpegQuality);
    LiveRates rates(LiveRates::Clock::now());
    std::unique_ptr<ViewAccess> access;
    std::unique_ptr<ViewService> service;
    // The service needs the port the server was given; a request before it is there is turned away.
    std::atomic<ViewService*> answering{nullptr};
    std::unique_ptr<HttpServer> server;
    try {
        server = std::make_unique<HttpServer>(address, port, [&](const HttpRequest& request) {
            ViewService* ready = answering.load();
            return ready ? ready->Handle(request) : HttpReply{503, "text/plain", "starting", {}};
        });
    } catch (const std::runtime_error& error) {
        throw UsageError(std::string("--listen: ") + error.what());
    }
    access = std::make_unique<ViewAccess>(address, server->Port(), NewAccessToken());
    service = std::make_unique<ViewService>(*access, channel, options.outDir, live, rates);
    answering.store(service.get());
    std::printf("live view of channel %d: %s\n", options.acquisition.channel, access->Url().c_str());
    std::printf("(open it in a browser on this machine; Ctrl-C stops the acquisition and ends zikhost)\n");
    std::fflush(stdout);

    RunHooks hooks;
    hooks.onImage = [&](const HostFrame& frame, int64_t number) {
        rates.Add(frame.bytes, frame.attributes.timestamp, LiveRates::Clock::now());
        live.Offer(frame, number);
    };
    hooks.onStarted = [&] { service->OpenChannel(); };
    hooks.holdAsked = [&] { return service->HoldAsked(); };
    hooks.onRunning = [&](bool running, const std::string& failure) {
        if (running) rates.Restarted();
        // Read before the stop is answered, so that a status asked after it has the stop's counts.
        if (!running && failure.empty())
            service->AdapterCounted(FrameCountsFromLog(session.Log(), options.acquisition.channel));
        service->RunChanged(running, failure);
    };
    // A viewer's change that leaves the camera without frames is shown on the page; it ends nothing.
    hooks.waitThroughTimeouts = true;
    hooks.beforeRelease = [&] { service->CloseChannel(); };
    return RunAcquisition(session, options.acquisition, hooks);
}

}  // namespace zikhost
