// frame_exchange.cpp - the host's and the delivery thread's operations on the frames.
#include "channel/frame_exchange.h"

#include "diag/adapter_log.h"
#include "sdk/status_name.h"

namespace adapter {

namespace {

const char* const kReceivedLabel = "FrameReceivedCallback";

void DropFrameOfStoppedCamera(KvxHandle_t camera, const KvxFrame_t& frame) {
    AdapterLog(__LINE__,
               "%s: ERROR. We received a frame callback after StopAcquistion was called. We drop this frame and do "
               "not queue it again. Camera=0x%08X\n",
               kReceivedLabel, PrintedCamera(camera));
    if (frame.receiveStatus != KvxErrorSuccess) AdapterLog(__LINE__, "\t%s Frame incomplete.\n", kReceivedLabel);
}

}  // namespace

void FrameExchange::Install(ChannelEntry* entries, uint32_t count, CKorvelAPIAccess& sdk) {
    FrameLock lock(mutex_);
    entries_ = entries;
    count_ = count;
    sdk_ = &sdk;
}

bool FrameExchange::Uninstall(const CKorvelAPIAccess& sdk, std::chrono::milliseconds wait) {
    FrameLock lock(mutex_, wait);
    if (!lock.Held()) return false;
    if (sdk_ != &sdk) return true;
    entries_ = nullptr;
    count_ = 0;
    sdk_ = nullptr;
    return true;
}

bool FrameExchange::Admit(KvxHandle_t camera) {
    FrameLock lock(mutex_);
    return started_.insert(camera).second;
}

void FrameExchange::Refuse(KvxHandle_t camera) {
    FrameLock lock(mutex_);
    started_.erase(camera);
}

bool FrameExchange::IsAdmitted(KvxHandle_t camera) {
    FrameLock lock(mutex_);
    return started_.count(camera) != 0;
}

size_t FrameExchange::Waiting(const ChannelEntry& entry) {
    FrameLock lock(mutex_);
    return entry.frameQueue.Size(lock);
}

KvxFrame_t* FrameExchange::Oldest(const ChannelEntry& entry) {
    FrameLock lock(mutex_);
    return entry.frameQueue.Front(lock);
}

void FrameExchange::RemoveOldest(ChannelEntry& entry) {
    FrameLock lock(mutex_);
    entry.frameQueue.PopFront(lock);
}

void FrameExchange::Discard(ChannelEntry& entry) {
    FrameLock lock(mutex_);
    entry.frameQueue.Clear(lock);
}

FrameCounts FrameExchange::TakeCounts(ChannelEntry& entry) {
    FrameLock lock(mutex_);
    return entry.frameCounters.Take(lock);
}

FrameExchange::Withdrawal FrameExchange::Withdraw(KvxHandle_t camera, ChannelEntry& entry,
                                                  std::chrono::milliseconds wait) {
    FrameLock lock(mutex_, wait);
    if (!lock.Held()) return {false, false};
    const bool admitted = camera && started_.erase(camera) != 0;
    entry.frameQueue.Clear(lock);
    return {true, admitted};
}

ChannelEntry* FrameExchange::ChannelOfFrame(const KvxFrame_t& frame) {
    const auto* context = static_cast<const FrameContext*>(frame.context[0]);
    if (!context) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid context parameter.\n", kReceivedLabel);
        return nullptr;
    }
    if (!sdk_) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid class pointer.\n", kReceivedLabel);
        return nullptr;
    }
    if (context->channelID < 0 || context->channelID >= count_) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.\n", kReceivedLabel,
                   static_cast<long long>(context->channelID), count_);
        return nullptr;
    }
    return &entries_[context->channelID];
}

void FrameExchange::Deliver(KvxHandle_t camera, KvxHandle_t stream, KvxFrame_t* frame) {
    if (!camera || !stream || !frame) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid KvxFrame_t.\n", kReceivedLabel);
        return;
    }
    FrameLock lock(mutex_);
    if (started_.count(camera) == 0) {
        DropFrameOfStoppedCamera(camera, *frame);
        return;
    }
    ChannelEntry* entry = ChannelOfFrame(*frame);
    if (!entry) return;
    if (frame->receiveStatus != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: Frame incomplete (%d). Requeueing...\n", kReceivedLabel, frame->receiveStatus);
        entry->frameCounters.CountIncomplete(lock);
        const KvxError_t status = sdk_->KvxCaptureFrameQueue(camera, frame, callback_);
        if (status != KvxErrorSuccess)
            AdapterLog(__LINE__, "%s: Error while requeueing, Reason=%s (%d)\n", kReceivedLabel, StatusName(status),
                       status);
        return;
    }
    entry->frameCounters.CountComplete(lock);
    entry->frameQueue.Append(lock, frame);
    const auto* context = static_cast<const FrameContext*>(frame->context[0]);
    AdapterLog(__LINE__, "%s: Frame stored in FIFO. channelID=%lld, BufferID=%d, FrameID=%llu, Frame timestamp=%llu\n",
               kReceivedLabel, static_cast<long long>(context->channelID), context->bufferID,
               static_cast<unsigned long long>(frame->frameID), static_cast<unsigned long long>(frame->timestamp));
}

}  // namespace adapter
