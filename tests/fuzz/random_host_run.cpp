// random_host_run.cpp - the random host: the steps on two or three host threads, the SDK's side
// through the simulator's control functions, and the invariants after every step.
#include "tests/fuzz/random_host_run.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "host/common_params.h"
#include "host/image_attributes.h"
#include "tests/fuzz/random_host_checks.h"
#include "tests/fuzz/random_host_probe.h"
#include "tests/harness/host_harness.h"

namespace randomhost {

namespace {

// Replays a step list against the adapter as a multi-threaded host would, works the simulated SDK
// beside it, and records the first broken invariant. Exclusive steps cut the list into segments;
// the steps between them run on parallel host threads, an exclusive one runs alone. The host's
// steps update a model per channel, and a checkpoint compares that model with the simulator's
// records and counters. A channel's lock is taken before mutex_, not after it. A watchdog ends the
// process when a timed call hangs. After the list, a closing session must still get images, and a
// busy ending then leaves a thread inside the adapter.
constexpr size_t kMaxChannels = 8;
constexpr int kMaxThreads = 4;
// Put into status and type words before a call, so that a word the adapter left alone can be told
// from one it wrote. An unwritten status is none of the known ones and fails the status checks as
// 3735928559.
constexpr uint32_t kUnwritten = 0xDEADBEEF;

// The steady clock does not jump when the wall clock is set, so differences of two readings can
// serve as call durations and deadlines.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Contains(const std::string& text, const char* needle) { return text.find(needle) != std::string::npos; }

// What the host knows of one channel. The lock orders what the host does to the channel's frames
// (start, stop, release, a fetch of attributes and image); everything else may run beside it.
struct ChannelModel {
    std::mutex lock;
    std::unique_ptr<harness::HostDescriptor> descriptor;  // under Runner::mutex_
    std::string cameraId;                                 // under Runner::mutex_
    // Below: under `lock`.
    bool prepared = false;       // the adapter holds the channel's records in circulation
    bool tainted = false;        // a fault or a failure since the preparation: not counted
    bool lost = false;           // the configuration changed under the adapter
    bool heldByFailure = false;  // a release could not revoke: the SDK keeps the records, as logged
    // The simulator's delivered count as read just before the start that prepared the channel.
    // With a base of 20 and a count of 25 at the checkpoint, 5 frames belong to this preparation.
    uint64_t deliveredBase = 0;
    // Frames that fetches took out of the channel's queue since the preparation. One whose
    // conversion failed counts too, because it has left the queue all the same.
    uint64_t consumed = 0;
};

// Each host thread's call in progress, for the watchdog.
struct CallInProgress {
    std::atomic<int64_t> since{0};  // 0: none
    std::atomic<size_t> step{0};
};

class Runner {
public:
    explicit Runner(const Sequence& sequence)
        : sequence_(sequence),
          transform_(harness::KorvexHome(), platform::kTransformLibraryFile),
          probe_(harness::JoinPath(harness::JoinPath(harness::KorvexHome(), "bin"), platform::kSdkLibraryFile)),
          cameras_(sequence.cameras) {
        // The models are made once and not replaced until the Runner goes, so the pointer Model()
        // returns stays valid without a lock. What it points to still needs the lock named at each
        // field.
        for (auto& channel : channels_) channel = std::make_unique<ChannelModel>();
    }

    Outcome Run();
    const std::string& TempDir() const { return env_.TempDir(); }

private:
    // --- running -------------------------------------------------------------------------------
    void RunSegment(size_t begin, size_t end);
    void RunStep(size_t index, const Step& step);
    void Watch();
    template <typename Call>
    auto Timed(int thread, size_t index, Call call) -> decltype(call());
    // `invariant` names the invariant, so that a run can mute it (RANDOM_HOST_MUTE, comma-separated).
    void Fail(size_t index, const std::string& what, const char* invariant = "domain");
    // Atomic, so the host threads can ask between steps without taking mutex_.
    bool Failed() const { return failed_.load(); }
    void Count(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++outcome_.covered[what];
    }
    void CountResult(const Step& step, uint32_t result) {
        Count(std::string(OpName(step.op)) + (result == 0 ? " ok" : " failed"));
    }

    // --- the host's side ----------------------------------------------------------------------
    VideoChannelDescriptor* DescriptorFor(int64_t channel);
    // Null for a negative channel or one of 8 and above. The steps may name such channels on
    // purpose: the call still goes to the adapter and its answer is checked, but there is no lock
    // to take and no model to update.
    ChannelModel* Model(int64_t channel) {
        return channel >= 0 && channel < static_cast<int64_t>(kMaxChannels)
                   ? channels_[static_cast<size_t>(channel)].get()
                   : nullptr;
    }
    std::string CameraOf(int64_t channel);
    void HandOut(size_t index, const Step& step);
    void GetChannel(size_t index, const Step& step);
    void Release(size_t index, const Step& step);
    void Setup(size_t index, const Step& step);
    void Start(size_t index, const Step& step);
    void Stop(size_t index, const Step& step);
    void Status(size_t index, const Step& step);
    bool Attributes(size_t index, const Step& step, ImageAttributes& attributes, uint32_t& status);
    void Fetch(size_t index, const Step& step);
    void FetchNull(size_t index, const Step& step);
    void Features(size_t index, const Step& step);
    // A text the adapter wrote is terminated inside the buffer and nothing lies past it; it goes
    // to the ledger of line numbers.
    void CheckText(size_t index, const char* callback, harness::HostText& text);
    void CheckResult(size_t index, const Step& step, uint32_t result);
    void TaintAll();

    // --- the SDK's side and the checkpoints --------------------------------------------------
    void SdkSide(size_t index, const Step& step);
    void Checkpoint(size_t index);
    bool RecordsConserved(ChannelModel& model, const std::string& cameraId, std::string& seen);
    std::string NewLog();
    bool LogSince(size_t offset, const char* label, const char* what);
    // A release's "AcquisitionStop" or capture end that failed, logged since `offset`.
    bool StopFailureLoggedSince(size_t offset);
    size_t LogSize();
    void ClosingSession(size_t index);
    // The busy endings: a new session, and a host thread left inside the command "Linger".
    void Linger(size_t index);

    // A reference, not a copy: the caller's sequence must outlive Run(). A Runner kept to the
    // process's end does not read it again after that.
    const Sequence& sequence_;
    // Declared before the simulator controls, the adapter host and the probe, so it is built
    // before them and destroyed after them: the log path they and the checks depend on stays valid
    // while they live.
    harness::TestEnvironment env_;
    harness::SimControl sim_;
    harness::SimControl transform_;
    harness::AdapterHost host_;
    SimProbe probe_;

    // The inner lock: it may be taken while a channel's lock is held, but no channel lock may be
    // taken under it. Count() and Fail() take it themselves and it is not recursive, so calling
    // either with it held would deadlock.
    std::mutex mutex_;  // the outcome, descriptors, camera IDs, the camera list
    Outcome outcome_;
    std::atomic<bool> failed_{false};
    std::unique_ptr<ChannelModel> channels_[kMaxChannels];
    std::vector<CameraSpec> cameras_;
    std::vector<CameraSpec> plugged_;
    int plugCount_ = 0;
    // Set from an injected fault until the faults are cleared, whether or not the fault has struck
    // yet. A channel prepared, stopped or released meanwhile begins tainted, since its record
    // count may be upset.
    std::atomic<bool> faultsActive_{false};
    LineLedger ledger_;
    size_t logOffset_ = 0;

    // Slots 0 to 3 belong to the host threads; slot 4 takes the checkpoints and any thread number
    // out of range.
    CallInProgress calls_[kMaxThreads + 1];
    std::atomic<bool> done_{false};
};

Outcome Runner::Run() {
    // Tested before the watchdog starts, so this early return leaves no thread to join.
    if (!probe_.Loaded()) {
        outcome_.failed = true;
        outcome_.what = "the simulator lacks its capture controls";
        return outcome_;
    }
    sim_.LoadConfiguration(ConfigurationJson(cameras_));
    std::thread watchdog([this] { Watch(); });
    size_t begin = 0;
    const std::vector<Step>& steps = sequence_.steps;
    // Runs to steps.size() inclusive, so that the steps after the last exclusive one get their
    // segment too. With six steps and step 2 exclusive: segment 0 to 1, step 2 alone, then at i =
    // 6 the segment 3 to 5. Two exclusive steps in a row give an empty segment, which RunSegment
    // skips.
    for (size_t i = 0; i <= steps.size() && !Failed(); ++i) {
        if (i < steps.size() && !IsExclusive(steps[i].op)) continue;
        RunSegment(begin, i);
        if (i < steps.size() && !Failed()) RunStep(i, steps[i]);
        begin = i + 1;
    }
    // The index one past the last step stands for the closing session, both in a failure and in
    // the watchdog's message, which would otherwise read beyond the list.
    if (!Failed()) ClosingSession(steps.size());
    if (!Failed() && sequence_.ending != Ending::kUnload) Linger(steps.size());
    // The watchdog loops until this is set and uses members of the Runner, so it must be joined
    // before Run() returns. That can take one sleep of 50 ms.
    done_ = true;
    watchdog.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return outcome_;
}

// Each thread walks the whole range and runs the steps whose thread number, modulo the thread
// count, is its own: with two threads, a step marked thread 2 goes to thread 0. Steps of one
// thread keep their order; between threads there is none. This holds for 1 to 4 threads; beyond
// that, some remainders would have no thread.
void Runner::RunSegment(size_t begin, size_t end) {
    if (begin >= end) return;
    std::vector<std::thread> threads;
    for (int t = 0; t < sequence_.threads && t < kMaxThreads; ++t) {
        threads.emplace_back([this, t, begin, end] {
            for (size_t i = begin; i < end && !Failed(); ++i)
                if (sequence_.steps[i].thread % sequence_.threads == t) RunStep(i, sequence_.steps[i]);
        });
    }
    // Waiting for all of them is what makes the next exclusive step run alone: no host thread of
    // this segment is inside a callback any more.
    for (std::thread& thread : threads) thread.join();
}

// Looks at the slots every 50 ms, so a hang is noticed a little after kCallBoundMs rather than
// exactly at it. A start time of 0 means that no call is in progress.
void Runner::Watch() {
    while (!done_) {
        for (const CallInProgress& call : calls_) {
            const int64_t since = call.since.load();
            if (since == 0 || NowMs() - since <= static_cast<int64_t>(kCallBoundMs)) continue;
            const size_t step = call.step.load();
            std::fprintf(stderr, "random_host: HANG seed %llu: step %zu (%s) did not return within %u ms\n",
                         static_cast<unsigned long long>(sequence_.seed), step,
                         step < sequence_.steps.size() ? Describe(sequence_.steps[step]).c_str() : "closing session",
                         kCallBoundMs);
            std::fflush(stderr);
            // A hung thread cannot be joined, so an ordinary return would hang as well. _Exit runs
            // no destructors and no exit handlers, and need not flush streams, hence the flush
            // before it.
            std::_Exit(3);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Runs one call with its start time in the thread's slot, where Watch() can see it, and passes its
// result through. Two calls running at once must not share a slot: the first to end would clear
// the time of the other.
template <typename Call>
auto Runner::Timed(int thread, size_t index, Call call) -> decltype(call()) {
    CallInProgress& slot = calls_[thread < 0 || thread > kMaxThreads ? kMaxThreads : thread];
    // The step goes in before the time: a watchdog that sees the new time then also finds the step
    // it belongs to.
    slot.step = index;
    slot.since = NowMs();
    // The destructor clears the slot after call() has produced its result, and also when it
    // throws, so a finished call is not taken for a hang.
    struct Clear {
        CallInProgress& slot;
        ~Clear() { slot.since = 0; }
    } clear{slot};
    return call();
}

// Keeps the first failure and drops later ones, which are often its consequences. Callers go on
// after it, so it does not end the step; the loops that run steps test Failed() before the next.
void Runner::Fail(size_t index, const std::string& what, const char* invariant) {
    const char* muted = std::getenv("RANDOM_HOST_MUTE");
    // Commas around both the list and the name make whole names match. With "records,failed-start"
    // muted, ",failed-start," is found, while ",start-result," and ",release," are not.
    if (muted && ("," + std::string(muted) + ",").find("," + std::string(invariant) + ",") != std::string::npos) {
        // Before the lock below, because Count() takes the same mutex. A muted invariant leaves
        // failed_ unset, so the run continues and the case shows in the coverage.
        Count(std::string("muted ") + invariant);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (outcome_.failed) return;
    outcome_.failed = true;
    outcome_.step = index;
    outcome_.what = "[" + std::string(invariant) + "] " + what;
    failed_ = true;
}

// The pointer is used after mutex_ is released, so it is good only until a hand-out replaces the
// descriptors; a hand-out must not run beside steps that use one. Null when no channel has been
// handed out.
VideoChannelDescriptor* Runner::DescriptorFor(int64_t channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ChannelModel* model = Model(channel))
        if (model->descriptor) return model->descriptor->get();
    // Every descriptor carries the same callbacks: a channel the host was not given is asked through another's.
    for (auto& other : channels_)
        if (other->descriptor) return other->descriptor->get();
    return nullptr;
}

// Returns a copy, so the ID can be used after the mutex is released. It is empty for a channel out
// of range and for an index at which the simulator listed no camera.
std::string Runner::CameraOf(int64_t channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    ChannelModel* model = Model(channel);
    return model ? model->cameraId : std::string();
}

// Waits for each channel's lock in turn, so the caller must hold none of them. The taint lasts
// until the channel is next prepared, stopped, released or handed out.
void Runner::TaintAll() {
    for (auto& channel : channels_) {
        std::lock_guard<std::mutex> lock(channel->lock);
        channel->tainted = true;
    }
}

void Runner::CheckResult(size_t index, const Step& step, uint32_t result) {
    CountResult(step, result);
    if (result > 1) Fail(index, std::string(OpName(step.op)) + " answered " + std::to_string(result) + ", not 0 or 1");
}

void Runner::CheckText(size_t index, const char* callback, harness::HostText& text) {
    // No text at all passes here. Callbacks that owe the host a text when they fail are held to
    // that by their own steps.
    if (text.Untouched()) return;
    if (!text.TerminatedInside()) {
        Fail(index, std::string(callback) + " left a text not terminated within 256 bytes, or wrote past the buffer");
        return;
    }
    ledger_.Reported(callback, text.str());
}

// --- the host's side ---------------------------------------------------------------------------

void Runner::HandOut(size_t index, const Step& step) {
    const std::string unscanned = ledger_.Scan(NewLog());  // a start for channel 0 empties the log
    if (!unscanned.empty()) Fail(index, unscanned, "line-numbers");
    // All eight locks, taken in ascending order, keep starts, stops and fetches out while the
    // session changes. No other code here holds two channel locks at once, so this cannot deadlock
    // against it.
    std::vector<std::unique_lock<std::mutex>> locks;
    for (auto& channel : channels_) locks.emplace_back(channel->lock);
    std::vector<std::unique_ptr<harness::HostDescriptor>> descriptors;
    for (int32_t i = 0; i < static_cast<int32_t>(kMaxChannels); ++i) {
        auto descriptor = std::make_unique<harness::HostDescriptor>();
        harness::HostText text;
        const int32_t result =
            Timed(step.thread, index, [&] { return host_.GetVideoChannel(text.get(), i, descriptor->get()); });
        // The signed result is checked as unsigned: -1 becomes 4294967295 and fails the "0 or 1"
        // rule like any other odd answer.
        CheckResult(index, step, static_cast<uint32_t>(result));
        CheckText(index, "GetVideoChannel", text);
        if (!descriptor->GuardUntouched()) Fail(index, "GetVideoChannel wrote past the descriptor");
        // The first refusal ends the listing. If channels 0 and 1 answer 0 and channel 2 answers
        // 1, two descriptors are kept and the models 2 to 7 get none.
        if (result != 0) break;
        if ((*descriptor)->status != 0 && (*descriptor)->status != 1)
            Fail(index, "descriptor status " + std::to_string((*descriptor)->status));
        if ((*descriptor)->channelID != i)
            Fail(index, "descriptor channelID " + std::to_string((*descriptor)->channelID));
        descriptors.push_back(std::move(descriptor));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set here and not left to NewLog(), which notices an emptied log only while it is shorter
        // than the old offset. A log that had already grown past it again would be read from the
        // middle.
        logOffset_ = 0;
        for (size_t i = 0; i < kMaxChannels; ++i) {
            ChannelModel& model = *channels_[i];
            // The previous descriptor is freed here, after the adapter has answered for all the
            // channels asked, so pointers to it end with this assignment.
            model.descriptor = i < descriptors.size() ? std::move(descriptors[i]) : nullptr;
            // Filled in even for a channel that got no descriptor: steps can still reach that
            // channel through another channel's callbacks.
            model.cameraId = probe_.ListedCamera(static_cast<int32_t>(i));
            model.prepared = false;
            model.lost = false;
            model.heldByFailure = false;
            model.tainted = faultsActive_;
            model.consumed = 0;
        }
    }
}

void Runner::GetChannel(size_t index, const Step& step) {
    ChannelModel* model = Model(step.channel);
    // For a channel out of range this stays empty: it owns no mutex and unlocks nothing, and the
    // call goes ahead without one. The other steps that take a channel's lock do the same.
    std::unique_lock<std::mutex> lock;
    if (model) lock = std::unique_lock<std::mutex>(model->lock);
    harness::HostDescriptor descriptor;
    harness::HostText text;
    const int32_t result = Timed(step.thread, index, [&] {
        return host_.GetVideoChannel(text.get(), static_cast<int32_t>(step.channel), descriptor.get());
    });
    CheckResult(index, step, static_cast<uint32_t>(result));
    CheckText(index, "GetVideoChannel", text);
    if (!descriptor.GuardUntouched()) Fail(index, "GetVideoChannel wrote past the descriptor");
    // The channel was opened and examined once more, whatever it was doing.
    if (model) model->tainted = true;
}

// A release answering 0 ends the channel's preparation in the model, even if the camera itself
// stayed open. A failed one leaves the model as it was, and so do an unknown channel and a missing
// callback.
void Runner::Release(size_t index, const Step& step) {
    VideoChannelDescriptor* descriptor = DescriptorFor(step.channel);
    if (!descriptor || !descriptor->ReleaseVideoChannel) return;
    ChannelModel* model = Model(step.channel);
    std::unique_lock<std::mutex> lock;
    if (model) lock = std::unique_lock<std::mutex>(model->lock);
    // Read before the call, so that the searches below see only what was logged from here on, not
    // the failure of an earlier release.
    const size_t offset = LogSize();
    harness::HostText text;
    const uint32_t result =
        Timed(step.thread, index, [&] { return descriptor->ReleaseVideoChannel(text.get(), step.channel); });
    CheckResult(index, step, result);
    CheckText(index, "ReleaseVideoChannel", text);
    if (!model || result != 0) return;
    const std::string camera = CameraOf(step.channel);
    KvxSimCaptureState state = {};
    // A camera the release could not close is still open; it must not go on capturing for nobody.
    // Its capture engine tells: another host thread may run "AcquisitionStart" on it meanwhile,
    // but only a start, which waits for this channel, starts the engine.
    if (model->prepared && !model->lost && !camera.empty() && probe_.CaptureState(camera, state) &&
        state.engineRunning && !StopFailureLoggedSince(offset)) {
        Fail(index,
             "after the release of an acquiring channel its camera " + camera + " still captures (engine " +
                 std::to_string(state.engineRunning) + ", acquiring " + std::to_string(state.acquiring) +
                 "), and no failure was logged",
             "release");
    }
    model->prepared = false;
    model->tainted = faultsActive_;
    // The adapter said that the SDK kept the records. The next start that fails must not be blamed
    // for finding them still announced.
    model->heldByFailure = LogSince(offset, "ReleaseVideoChannel", "RevokeAll FAILED");
}

// Unpacks a step's three numbers into the host's parameter record. Nothing is kept in the model
// and no channel lock is taken, so it can run beside a start or a fetch on the same channel.
void Runner::Setup(size_t index, const Step& step) {
    VideoChannelDescriptor* descriptor = DescriptorFor(step.channel);
    if (!descriptor) return;
    struct {
        CommonParams params;
        unsigned char guard[kGuardBytes];
    } record;
    // Whatever is not set below reaches the adapter as 0xEE bytes, not as convenient zeros.
    std::memset(&record, 0xEE, sizeof record);
    // A flag travels in one byte of the step, which cannot hold a sign, so 255 stands for the
    // negative value -7. With a = 1, the continuous flag is 1 and the other two are 0.
    const auto flag = [](int64_t v) { return static_cast<int32_t>(v == 255 ? -7 : v); };
    record.params.acqContinuous = flag(step.a & 0xFF);
    record.params.acqTriggered = flag((step.a >> 8) & 0xFF);
    record.params.acqTriggerLowToHigh = static_cast<int32_t>((step.a >> 16) & 0xFF);
    // The step counts in millionths: 5000 becomes 0.005.
    record.params.exposure = static_cast<double>(step.b) / 1e6;
    // Four 16-bit fields, lowest first: x, y, width, height. For example 13511073760018432 is 48 *
    // 2^48 + 64 * 2^32, a region of 64 x 48 at 0, 0. A field of 65535 arrives as -1.
    record.params.roix = static_cast<int16_t>(step.c & 0xFFFF);
    record.params.roiy = static_cast<int16_t>((step.c >> 16) & 0xFFFF);
    record.params.roiwidth = static_cast<int16_t>((step.c >> 32) & 0xFFFF);
    record.params.roiheight = static_cast<int16_t>((step.c >> 48) & 0xFFFF);
    harness::HostText text;
    const uint32_t result = Timed(
        step.thread, index, [&] { return descriptor->SetupCommonParams(text.get(), step.channel, &record.params); });
    CheckResult(index, step, result);
    CheckText(index, "SetupCommonParams", text);
    if (result == 1 && text.Untouched()) Fail(index, "SetupCommonParams failed without a text");
}

void Runner::Start(size_t index, const Step& step) {
    VideoChannelDescriptor* descriptor = DescriptorFor(step.channel);
    if (!descriptor) return;
    ChannelModel* model = Model(step.channel);
    std::unique_lock<std::mutex> lock;
    if (model) lock = std::unique_lock<std::mutex>(model->lock);
    const std::string camera = CameraOf(step.channel);
    KvxSimFrameCounters before = {};
    // Read before the call, because a camera that is already streaming can deliver frames while
    // the start is still running. Counted afterwards, these would be missing from the channel's
    // queue in the model.
    const bool counted = !camera.empty() && probe_.Counters(camera, before);
    const size_t offset = LogSize();
    harness::HostText text;
    const uint32_t result =
        Timed(step.thread, index, [&] { return descriptor->StartAcquisition(text.get(), step.channel); });
    CheckResult(index, step, result);
    CheckText(index, "StartAcquisition", text);
    if (result == 1 && text.Untouched()) Fail(index, "StartAcquisition failed without a text");
    const std::string said = text.Untouched() ? std::string() : text.str();
    // A failed "AcquisitionStart" leaves the camera's frames refused, whatever the trigger did; a
    // manual start whose trigger did not fire asked for an image that never comes.
    if (result == 0 && Contains(said, "AcquisitionStart failed"))
        Fail(index, "a start whose \"AcquisitionStart\" failed (\"" + said + "\") answered 0", "start-result");
    if (result == 0 && Contains(said, "TriggerSoftware failed"))
        Fail(index, "a start whose \"TriggerSoftware\" failed (\"" + said + "\") answered 0", "start-result");
    if (!model) return;
    // The result alone cannot tell: a start may answer 1 with its records in circulation, as when
    // the trigger or "AcquisitionStart" failed. These texts mark the failures after which the
    // channel does not count as prepared.
    const bool preparationFailed =
        Contains(said, "AllocVideoBuffers failed") || Contains(said, "KvxFrameAnnounce failed") ||
        Contains(said, "KvxCaptureStart failed") || Contains(said, "KvxCaptureFrameQueue failed") ||
        Contains(said, "Invalid") || Contains(said, "INVALID");
    // Only the start that prepares the channel sets the base. A further start on a prepared
    // channel, such as the next manual trigger, finds the same records in circulation and must
    // keep the base and the fetched count.
    if (!model->prepared && !preparationFailed) {
        model->prepared = true;
        model->deliveredBase = counted ? before.delivered : 0;
        model->consumed = 0;
        model->tainted = faultsActive_ || !counted || !said.empty();
        return;
    }
    // Reached by a restart of a prepared channel and by a failed preparation. Either may have
    // upset the count, so a text here takes the channel out of the checkpoints.
    if (!said.empty()) model->tainted = true;
    // A start that could not prepare leaves no record with the SDK: else they are lost to every later start.
    KvxSimCaptureState state = {};
    // Records may rightly remain when the camera was replaced, when an earlier release could not
    // revoke them, or when this start logged that its own clean-up failed. Without these
    // exceptions an injected fault would be reported as the adapter's error.
    if (!model->prepared && preparationFailed && !model->lost && !model->heldByFailure && !camera.empty() &&
        probe_.CaptureState(camera, state) && state.announced > 0 &&
        !LogSince(offset, "StartAcquisition", "RevokeAll failed") &&
        !LogSince(offset, "StartAcquisition", "QueueFlush failed")) {
        Fail(index,
             "a start that failed (\"" + said + "\") left " + std::to_string(state.announced) +
                 " records announced to the SDK for camera " + camera,
             "failed-start");
    }
}

void Runner::Stop(size_t index, const Step& step) {
    VideoChannelDescriptor* descriptor = DescriptorFor(step.channel);
    if (!descriptor) return;
    ChannelModel* model = Model(step.channel);
    std::unique_lock<std::mutex> lock;
    if (model) lock = std::unique_lock<std::mutex>(model->lock);
    harness::HostText text;
    const uint32_t result =
        Timed(step.thread, index, [&] { return descriptor->StopAcquisition(text.get(), step.channel); });
    CheckResult(index, step, result);
    CheckText(index, "StopAcquisition", text);
    if (result == 1 && text.Untouched()) Fail(index, "StopAcquisition failed without a text");
    if (!model) return;
    if (result != 0) {
        // After a failed stop it is unknown how many records are still in circulation. The channel
        // stays prepared in the model, but checkpoints skip it.
        model->tainted = true;
        return;
    }
    // Not whether it acquires: another host thread may run "AcquisitionStart" as a command.
    const std::string camera = CameraOf(step.channel);
    KvxSimCaptureState state = {};
    if (model->prepared && !model->lost && !camera.empty() && probe_.CaptureState(camera, state) &&
        (state.announced || state.engineRunning))
        Fail(index, "a successful stop left camera " + camera + " with " + std::to_string(state.announced) +
                        " records announced, engine " + std::to_string(state.engineRunning) + ", acquiring " +
                        std::to_string(state.acquiring));
    // The records are back, so the next start counts as a new preparation with its own base.
    model->prepared = false;
    model->tainted = faultsActive_;
    model->heldByFailure = false;
}

// Takes no channel lock, so it can meet a start, a stop or a fetch of the same channel. Even then,
// and for a channel that does not exist, the answer must be 0 with a known status word and no
// text.
void Runner::Status(size_t index, const Step& step) {
    VideoChannelDescriptor* descriptor = DescriptorFor(step.channel);
    if (!descriptor) return;
    harness::HostText text;
    uint32_t status = kUnwritten;
    const uint32_t result =
        Timed(step.thread, index, [&] { return descriptor->GetImageStatus(text.get(), step.channel, &status); });
    CheckResult(index, step, result);
    if (result != 0) Fail(index, "GetImageStatus answered " + std::to_string(result));
    if (status != kImageStatusReady && status != kImageStatusEmpty && status != kImageStatusNoChannel)
        Fail(index, "GetImageStatus status " + std::to_string(status));
    if (!text.Untouched()) Fail(index, "GetImageStatus wrote the error text");
}

// True only when a frame is ready and its attributes make sense, which Fetch() needs before it
// sizes a buffer from them. Fetch() calls this with the channel's lock held, so it must not take
// that lock itself; as a step of its own it runs without it.
bool Runner::Attributes(size_t index, const Step& step, ImageAttributes& attributes, uint32_t& status) {
    VideoChannelDescriptor* descriptor = DescriptorFor(step.channel);
    if (!descriptor) return false;
    GuardedBuffer record(sizeof(ImageAttributes));
    auto* host = reinterpret_cast<ImageAttributes*>(record.get());
    // The one field the host fills in: it tells the adapter which layout of the record the host
    // knows.
    host->layoutLevel = static_cast<int32_t>(step.a);
    harness::HostText text;
    status = kUnwritten;
    const uint32_t result = Timed(
        step.thread, index, [&] { return descriptor->GetImageAttributes(text.get(), step.channel, host, &status); });
    CheckResult(index, step, result);
    CheckText(index, "GetImageAttributes", text);
    std::memcpy(&attributes, host, sizeof attributes);
    if (!record.GuardUntouched()) Fail(index, "GetImageAttributes wrote past the attributes record");
    if (result == 1) {
        if (status != kUnwritten) Fail(index, "a failed GetImageAttributes wrote the status word");
        return false;
    }
    if (status == kImageStatusEmpty) {
        // Starts at byte 4 because the first four bytes hold the layout level the host itself
        // wrote.
        if (!record.Untouched(4, sizeof(ImageAttributes)))
            Fail(index, "GetImageAttributes on no frame wrote the record");
        return false;
    }
    if (status != kImageStatusReady) {
        Fail(index, "GetImageAttributes status " + std::to_string(status));
        return false;
    }
    // Bytes 48 to 55 are the timestamp. A host with an older, shorter record has other memory
    // there, so a low layout level must leave them alone.
    if (step.a <= kTimestampLayoutLevel && !record.Untouched(48, 56))
        Fail(index, "GetImageAttributes wrote the timestamp of a record of layout level " + std::to_string(step.a));
    const std::string problem = AttributesProblem(attributes);
    if (!problem.empty()) Fail(index, "GetImageAttributes: " + problem);
    return problem.empty();
}

// The lock is held over both calls, so no start, stop or other fetch on this channel can change
// the waiting frame between its attributes and its image. That is why "empty" is an error in the
// second call.
void Runner::Fetch(size_t index, const Step& step) {
    VideoChannelDescriptor* descriptor = DescriptorFor(step.channel);
    if (!descriptor) return;
    ChannelModel* model = Model(step.channel);
    std::unique_lock<std::mutex> lock;
    if (model) lock = std::unique_lock<std::mutex>(model->lock);
    ImageAttributes attributes = {};
    uint32_t status = 0;
    if (!Attributes(index, step, attributes, status)) return;
    const size_t bytes = static_cast<size_t>(HostImageBytes(attributes));
    // The guard is more than three times the image. If 3072 bytes are announced for 64 x 48 and
    // three planes, 9216 bytes, are written instead, the excess still lands in the guard and is
    // reported rather than corrupting the heap.
    GuardedBuffer image(bytes, 3 * bytes + kGuardBytes);
    harness::HostText text;
    status = kUnwritten;
    const uint32_t result =
        Timed(step.thread, index, [&] { return descriptor->GetImage(text.get(), step.channel, image.get(), &status); });
    CheckResult(index, step, result);
    CheckText(index, "GetImage", text);
    const std::string described = std::to_string(attributes.width) + " x " + std::to_string(attributes.height) +
                                  " type " + std::to_string(attributes.imageType);
    if (!image.GuardUntouched())
        Fail(index,
             "GetImage wrote past the " + std::to_string(image.size()) + " bytes the attributes announced (" +
                 described + ")",
             "image-bounds");
    if (status != kImageStatusReady && status != kImageStatusFailed && status != kImageStatusEmpty)
        Fail(index, "GetImage status " + std::to_string(status));
    // Result 1 and the failed status must come together; either one without the other is an error.
    if ((result == 1) != (status == kImageStatusFailed))
        Fail(index, "GetImage answered " + std::to_string(result) + " with status " + std::to_string(status));
    if (status == kImageStatusEmpty) Fail(index, "GetImage found no frame after the attributes described one");
    if (result == 0 && status == kImageStatusReady) {
        const std::string problem = ImageProblem(image, attributes);
        if (!problem.empty()) Fail(index, "GetImage (" + described + "): " + problem, "image-written");
        Count("images delivered");
    }
    if (!model) return;
    const std::string said = text.Untouched() ? std::string() : text.str();
    // A frame whose conversion failed has left the queue, so it counts as fetched. After other
    // failures the frame is taken to be still waiting.
    if (status == kImageStatusReady || Contains(said, "conversion failed")) ++model->consumed;
    if (!said.empty()) model->tainted = true;
}

// Asks for an image with no place to put it, which must fail with 1, the failed status and a text.
// The model counts nothing as fetched, so if the adapter dropped a frame here, the next checkpoint
// of an untainted channel would miss it.
void Runner::FetchNull(size_t index, const Step& step) {
    VideoChannelDescriptor* descriptor = DescriptorFor(step.channel);
    if (!descriptor) return;
    harness::HostText text;
    uint32_t status = kUnwritten;
    const uint32_t result =
        Timed(step.thread, index, [&] { return descriptor->GetImage(text.get(), step.channel, nullptr, &status); });
    CheckResult(index, step, result);
    CheckText(index, "GetImage", text);
    if (result != 1 || status != kImageStatusFailed || text.Untouched())
        Fail(index, "GetImage without a destination answered " + std::to_string(result) + ", status " +
                        std::to_string(status));
}

// Serves all the feature callbacks. No channel lock is taken, so feature access runs beside
// starts, stops and fetches. The error text and the answer have separate buffers, both checked for
// termination.
void Runner::Features(size_t index, const Step& step) {
    VideoChannelDescriptor* descriptor = DescriptorFor(step.channel);
    if (!descriptor) return;
    harness::HostText text, answer;
    const char* name = step.s1.c_str();
    const int64_t channel = step.channel;
    uint32_t result = 0;
    // Replaced below by the callback's own name, under which its text goes to the ledger.
    const char* callback = OpName(step.op);
    switch (step.op) {
        case Op::Read:
            callback = "ReadValue";
            result = Timed(step.thread, index,
                           [&] { return descriptor->ReadValue(text.get(), channel, name, answer.get()); });
            break;
        case Op::Write:
            callback = "WriteValue";
            result = Timed(step.thread, index,
                           [&] { return descriptor->WriteValue(text.get(), channel, name, step.s2.c_str()); });
            break;
        case Op::Execute:
            callback = "ExecuteCommand";
            result = Timed(step.thread, index, [&] { return descriptor->ExecuteCommand(text.get(), channel, name); });
            break;
        case Op::FeatureName:
            // The introspection callbacks may be absent from a descriptor; the step is then
            // skipped and not counted.
            if (!descriptor->GetFeatureName) return;
            callback = "GetFeatureName";
            result = Timed(step.thread, index, [&] {
                return descriptor->GetFeatureName(text.get(), channel, static_cast<int32_t>(step.a), answer.get());
            });
            break;
        case Op::FeatureType: {
            if (!descriptor->GetFeatureType) return;
            callback = "GetFeatureType";
            uint32_t type = kUnwritten;
            result =
                Timed(step.thread, index, [&] { return descriptor->GetFeatureType(text.get(), channel, name, &type); });
            // Valid types are 1 to 6 and 0xFFFFFFFF. The preset pattern is neither, so a success
            // that wrote no type fails here.
            const bool known = (type >= 1 && type <= 6) || type == 0xFFFFFFFFu;
            if (result == 0 && !known) Fail(index, "GetFeatureType type " + std::to_string(type));
            if (result == 1 && type != kUnwritten) Fail(index, "a failed GetFeatureType wrote the type");
            break;
        }
        case Op::ValidEnum:
            if (!descriptor->GetValidEnum) return;
            callback = "GetValidEnum";
            result = Timed(step.thread, index, [&] {
                return descriptor->GetValidEnum(text.get(), channel, name, static_cast<int32_t>(step.a), answer.get());
            });
            break;
        case Op::FeatureAttr:
            if (!descriptor->GetFeatureAttr) return;
            callback = "GetFeatureAttr";
            result = Timed(step.thread, index, [&] {
                return descriptor->GetFeatureAttr(text.get(), channel, name, static_cast<uint32_t>(step.a),
                                                  answer.get());
            });
            // Selectors 2 and 3 ask for flags, answered as "True" or "False". Above 3 the selector
            // is unknown, and a successful answer must leave the buffer alone.
            if (result == 0 && (step.a == 2 || step.a == 3) && answer.str() != "True" && answer.str() != "False")
                Fail(index, "GetFeatureAttr answered \"" + answer.str() + "\" for a flag");
            if (result == 0 && step.a > 3 && !answer.Untouched())
                Fail(index, "GetFeatureAttr wrote an unknown selector's answer");
            break;
        default: return;
    }
    CheckResult(index, step, result);
    CheckText(index, callback, text);
    if (!answer.Untouched() && !answer.TerminatedInside())
        Fail(index, std::string(callback) + " left its answer unterminated within 256 bytes, or wrote past it");
}

// --- the SDK's side ------------------------------------------------------------------------------

void Runner::SdkSide(size_t index, const Step& step) {
    const std::string camera = CameraOf(step.channel);
    switch (step.op) {
        case Op::Fault:
            TaintAll();
            // Set before the fault is injected: a start reads it after its call, so one that ran
            // into the fault finds it set and taints its channel.
            faultsActive_ = true;
            sim_.InjectFaultAfter(static_cast<int32_t>(step.c), step.s1.c_str(),
                                  step.s2.empty() ? nullptr : step.s2.c_str(), static_cast<int32_t>(step.a),
                                  static_cast<int32_t>(step.b));
            break;
        case Op::TransformFault:
            TaintAll();
            faultsActive_ = true;
            transform_.InjectFault(step.s1.c_str(), nullptr, static_cast<int32_t>(step.a),
                                   static_cast<int32_t>(step.b));
            break;
        case Op::ClearFaults:
            sim_.ClearFaults();
            transform_.ClearFaults();
            // Ends the tainting of new preparations only. Channels already tainted stay so until
            // their next stop, release, preparation or hand-out.
            faultsActive_ = false;
            break;
        case Op::SdkPixelFormat:
            if (!camera.empty()) sim_.SetEnum(camera.c_str(), "PixelFormat", step.s1.c_str());
            break;
        case Op::SdkSize:
            if (!camera.empty()) sim_.SetInt(camera.c_str(), step.s1.c_str(), step.a);
            break;
        case Op::LineEdge:
            if (!camera.empty()) sim_.FireLineEdge(camera.c_str(), "Line0", true);
            break;
        case Op::HotPlug: {
            CameraSpec plugged = sequence_.cameras.front();
            // A copy of the first configured camera under an ID of its own: DEV_RHPLUG0, then
            // DEV_RHPLUG1 and so on. The sequence must have at least one camera.
            plugged.id = "DEV_RHPLUG" + std::to_string(plugCount_++);
            sim_.AddCameraAfterNextCount(CameraJson(plugged));
            break;
        }
        case Op::CameraLost: {
            std::vector<CameraSpec> remaining = sequence_.cameras;
            // With two cameras, a = 5 takes away the second, as 5 % 2 is 1. A sole camera is
            // renamed instead, so that the list does not become empty.
            const size_t lost = static_cast<size_t>(step.a) % remaining.size();
            if (remaining.size() > 1)
                remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(lost));
            else
                remaining[0].id += "_AGAIN";
            // The same loss twice would change nothing, so the second one brings the original
            // cameras back: from A and B, losing B leaves A, and losing B again gives A and B.
            if (ConfigurationJson(remaining) == ConfigurationJson(cameras_)) remaining = sequence_.cameras;
            TaintAll();
            for (auto& channel : channels_) {
                std::lock_guard<std::mutex> lock(channel->lock);
                // Stays set until the next hand-out. Until then the camera behind the channel's ID
                // may be another one or none, and its capture state proves nothing about the
                // adapter.
                channel->lost = true;
            }
            cameras_ = remaining;
            sim_.LoadConfiguration(ConfigurationJson(cameras_));
            break;
        }
        default: break;
    }
    Count(OpName(step.op));
}

void Runner::RunStep(size_t index, const Step& step) {
    switch (step.op) {
        case Op::HandOut: HandOut(index, step); break;
        case Op::GetChannel: GetChannel(index, step); break;
        case Op::Release: Release(index, step); break;
        case Op::Setup: Setup(index, step); break;
        case Op::Start: Start(index, step); break;
        case Op::Stop: Stop(index, step); break;
        case Op::Status: Status(index, step); break;
        case Op::Attributes: {
            ImageAttributes attributes = {};
            uint32_t status = 0;
            Attributes(index, step, attributes, status);
            break;
        }
        case Op::Fetch: Fetch(index, step); break;
        case Op::FetchNull: FetchNull(index, step); break;
        case Op::Read:
        case Op::Write:
        case Op::Execute:
        case Op::FeatureName:
        case Op::FeatureType:
        case Op::ValidEnum:
        case Op::FeatureAttr: Features(index, step); break;
        case Op::Checkpoint: Checkpoint(index); break;
        // What is not a call of the host goes to the SDK's side.
        default: SdkSide(index, step); break;
    }
}

// --- the checkpoints -------------------------------------------------------------------------------

size_t Runner::LogSize() {
    std::ifstream in(env_.LogPath(), std::ios::binary | std::ios::ate);
    return in ? static_cast<size_t>(in.tellg()) : 0;
}

// True when one line logged from `offset` on contains both texts. The case matters: Release()
// looks for "RevokeAll FAILED", Start() for "RevokeAll failed".
bool Runner::LogSince(size_t offset, const char* label, const char* what) {
    std::ifstream in(env_.LogPath(), std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(offset));
    std::string line;
    while (std::getline(in, line))
        if (Contains(line, label) && Contains(line, what)) return true;
    return false;
}

// The step and the failure must stand in the same line of ReleaseVideoChannel; a failure of some
// other step does not excuse a camera that still captures.
bool Runner::StopFailureLoggedSince(size_t offset) {
    std::ifstream in(env_.LogPath(), std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(offset));
    std::string line;
    while (std::getline(in, line)) {
        const bool stopStep = Contains(line, "AcquisitionStop") || Contains(line, "CaptureEnd");
        const bool failure = Contains(line, "FAIL") || Contains(line, "fail") || Contains(line, "ERROR");
        if (Contains(line, "ReleaseVideoChannel") && stopStep && failure) return true;
    }
    return false;
}

// Hands out each complete line once and moves logOffset_ past it, so the ledger does not scan an
// entry twice.
std::string Runner::NewLog() {
    std::ifstream in(env_.LogPath(), std::ios::binary);
    if (!in) return std::string();
    in.seekg(0, std::ios::end);
    const size_t size = static_cast<size_t>(in.tellg());
    std::lock_guard<std::mutex> lock(mutex_);
    if (size < logOffset_) logOffset_ = 0;  // emptied by a start for channel 0
    in.seekg(static_cast<std::streamoff>(logOffset_));
    std::string text(size - logOffset_, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    // Cut to what was really read, in case the file became shorter after its size was taken.
    text.resize(static_cast<size_t>(in.gcount()));
    // Up to the last complete entry: the delivery thread may be writing one.
    const size_t end = text.rfind('\n');
    // After "a\nb\npart" the first four characters are returned and the offset moves by 4; "part"
    // comes with the next call, when its line is complete.
    text.resize(end == std::string::npos ? 0 : end + 1);
    logOffset_ += text.size();
    return text;
}

// Every record the channel announced is queued in the SDK or waits in the channel's queue: the
// channel's queue holds what was delivered complete since the preparation, less what the host
// fetched. A frame between the SDK's queue and the callback is counted on a second look.
bool Runner::RecordsConserved(ChannelModel& model, const std::string& cameraId, std::string& seen) {
    // Up to 400 looks 5 ms apart, about 2 s, for frames in transit to arrive. The caller holds the
    // model's lock, so `consumed` stands still meanwhile. A camera whose state cannot be read
    // counts as conserved.
    for (int attempt = 0; attempt < 400; ++attempt) {
        KvxSimCaptureState state = {};
        KvxSimFrameCounters counters = {};
        if (!probe_.CaptureState(cameraId, state) || !probe_.Counters(cameraId, counters)) return true;
        // The state is read on both sides of the counters. If announced or queued changed in
        // between, the three numbers belong to different moments and the look is repeated.
        KvxSimCaptureState again = {};
        probe_.CaptureState(cameraId, again);
        // With 25 delivered, a base of 20 and 3 fetched, 2 frames wait; 5 announced records then
        // need 3 queued in the SDK. The sum is signed, so a count that lags behind the fetches
        // gives -1 and not a huge number.
        const int64_t waiting =
            static_cast<int64_t>(counters.delivered - model.deliveredBase) - static_cast<int64_t>(model.consumed);
        if (state.announced == again.announced && state.queued == again.queued &&
            static_cast<int64_t>(state.announced) == static_cast<int64_t>(state.queued) + waiting)
            return true;
        std::ostringstream out;
        out << state.announced << " records announced, " << state.queued << " queued in the SDK, " << waiting
            << " in the channel's queue (" << counters.delivered - model.deliveredBase << " delivered complete, "
            << model.consumed << " fetched)";
        seen = out.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void Runner::Checkpoint(size_t index) {
    Count("Checkpoint");
    // The whole checkpoint is one call to the watchdog, in the spare slot, so the looks at all the
    // channels together must end within its bound.
    Timed(kMaxThreads, index, [&] {
        for (size_t i = 0; i < kMaxChannels && !Failed(); ++i) {
            ChannelModel& model = *channels_[i];
            std::lock_guard<std::mutex> lock(model.lock);
            const std::string camera = CameraOf(static_cast<int64_t>(i));
            // Only a prepared channel with no fault or failure since has a known count. The others
            // are passed over, not failed.
            if (!model.prepared || model.tainted || model.lost || camera.empty()) continue;
            std::string seen;
            if (!RecordsConserved(model, camera, seen))
                Fail(index, "channel " + std::to_string(i) + ": records lost: " + seen, "records");
            Count("records counted");
        }
        const std::string problem = ledger_.Scan(NewLog());
        if (!problem.empty()) Fail(index, problem, "line-numbers");
        return 0;
    });
}

// After everything: without faults, the cameras as configured at the start, a new session opens
// every camera and delivers an image of each.
void Runner::ClosingSession(size_t index) {
    // The state the list left behind is checked first, before the faults are cleared and the
    // cameras reloaded.
    Checkpoint(index);
    if (Failed()) return;
    sim_.ClearFaults();
    transform_.ClearFaults();
    faultsActive_ = false;
    sim_.LoadConfiguration(ConfigurationJson(sequence_.cameras));
    Step handOut;
    handOut.op = Op::HandOut;
    HandOut(index, handOut);
    size_t opened = 0;
    for (size_t i = 0; i < kMaxChannels && !Failed(); ++i) {
        VideoChannelDescriptor* descriptor = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The channel's own descriptor, not DescriptorFor(), which would fall back on another
            // channel's: the loop could then not tell where the handed-out channels end.
            if (channels_[i]->descriptor) descriptor = channels_[i]->descriptor->get();
        }
        if (!descriptor) break;
        ++opened;
        const int64_t channel = static_cast<int64_t>(i);
        Step step;
        step.channel = channel;
        step.op = Op::Setup;
        step.a = 1;  // free run
        step.b = 5000;
        // Should more channels be handed out than cameras were configured, the extra ones use the
        // last camera's size instead of reading past the list.
        const CameraSpec& camera = sequence_.cameras[std::min(i, sequence_.cameras.size() - 1)];
        // Packed the way Setup() unpacks it, with x and y 0. The cast to 16 bits first keeps the
        // width from spilling into the height.
        step.c = static_cast<int64_t>(static_cast<uint16_t>(camera.width)) << 32 |
                 static_cast<int64_t>(static_cast<uint16_t>(camera.height)) << 48;
        Setup(index, step);
        harness::HostText text;
        // A direct call, not Start(): here a start that fails is a failure in itself. The model
        // stays unprepared, so the records of this session are not counted.
        if (descriptor->StartAcquisition(text.get(), channel) != 0) {
            Fail(index, "the closing session could not start channel " + std::to_string(i) + ": " + text.str(),
                 "closing");
            break;
        }
        uint32_t status = kImageStatusEmpty;
        const int64_t until = NowMs() + 10000;
        while (status != kImageStatusReady && NowMs() < until) {
            descriptor->GetImageStatus(text.get(), channel, &status);
            if (status != kImageStatusReady) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (status != kImageStatusReady) {
            Fail(index, "the closing session got no image on channel " + std::to_string(i) + " within 10 s", "closing");
            break;
        }
        step.op = Op::Fetch;
        step.a = 56;
        Fetch(index, step);
        // The buffer is used again; without the reset, a text from an earlier call could pass for
        // the stop's.
        text.Reset();
        if (descriptor->StopAcquisition(text.get(), channel) != 0)
            Fail(index, "the closing session could not stop channel " + std::to_string(i) + ": " + text.str(),
                 "closing");
    }
    if (opened == 0 && !Failed()) Fail(index, "the closing session got no channel", "closing");
    // Runs after a failure too, so that the channels the loop reached are still released.
    for (size_t i = 0; i < opened; ++i) {
        Step step;
        step.op = Op::Release;
        step.channel = static_cast<int64_t>(i);
        Release(index, step);
    }
    Count("closing sessions");
}

// After the closing session, the SDK holds the command "Linger" for 10 s, and a host thread of a
// new session runs it; once it is inside, the host unloads the adapter (or returns, and the
// process ends). Its thread still holds the API mutex when the exit handler's wait runs out: the
// handler says it leaves everything, and no SDK call ends the session under the thread (checked
// here after an unload). That the process then ends with its own code, with no sanitizer report,
// and at the process end too, is for whoever started it to see (`--seeds`, the regression case).
void Runner::Linger(size_t index) {
    sim_.LoadConfiguration(ConfigurationJson(sequence_.cameras, true));
    Step handOut;
    handOut.op = Op::HandOut;
    HandOut(index, handOut);
    VideoChannelDescriptor* descriptor = DescriptorFor(0);
    if (Failed() || !descriptor) return;
    // The journal is searched after the unload for calls that end a session; those of the closing
    // session must not be among them.
    sim_.ClearJournal();
    const size_t offset = LogSize();
    // Static, because the detached thread writes it and may outlive this function. That thread
    // captures the descriptor's pointer and nothing of the Runner.
    static std::atomic<bool> inside{false};
    // Detached: the thread is still inside the adapter when this process ends.
    std::thread([descriptor] {
        harness::HostText text;
        inside = true;
        (void)descriptor->ExecuteCommand(text.get(), 0, "Linger");
    }).detach();
    while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Long enough for the thread to be inside the command's run, short beside its 10 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Count(sequence_.ending == Ending::kBusyUnload ? "busy unloads" : "busy ends");
    // For a busy end there is nothing more to do here: the process returns from main with the
    // thread still inside.
    if (sequence_.ending != Ending::kBusyUnload) return;
    host_.Unload();
    if (!LogSince(offset, "Exit", "The API mutex is still held by another thread. Nothing is closed or freed."))
        Fail(index, "the exit handler did not leave the session to the thread still inside a callback", "busy-end");
    for (const std::string& line : sim_.Journal()) {
        // A journal line must begin with one of these names. Any of them would take the camera,
        // its records or the whole SDK away from the thread still inside its command.
        for (const char* ending :
             {"KvxCameraClose(", "KvxCaptureQueueFlush(", "KvxFrameRevokeAll(", "KvxCaptureEnd(", "KvxShutdown("})
            if (line.rfind(ending, 0) == 0)
                Fail(index, "the unload ended the session under a thread still inside a callback: " + line, "busy-end");
    }
}

// A sequence whose host thread is left inside the adapter keeps everything that thread uses (its
// descriptor, the adapter loaded for a busy end) to the process's end; only its folder goes then.
Runner* g_lasting = nullptr;
void RemoveLastingFolder() {
    // With an error code, remove_all reports a failure there instead of throwing, and an exception
    // leaving an exit handler would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(g_lasting->TempDir(), ignored);
}

}  // namespace

// For the plain ending the Runner, and the adapter host with it, is destroyed on return. For a
// busy ending it is kept to the process's end, because the detached thread still uses its
// descriptor.
Outcome RunSequence(const Sequence& sequence) {
    auto runner = std::make_unique<Runner>(sequence);
    Outcome outcome = runner->Run();
    if (sequence.ending != Ending::kUnload && !g_lasting) {
        // Set before the handler is registered, since the handler reads it. One Runner is kept per
        // process.
        g_lasting = runner.release();
        (void)std::atexit(RemoveLastingFolder);
    }
    return outcome;
}

}  // namespace randomhost
