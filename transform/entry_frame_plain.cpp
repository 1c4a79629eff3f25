// entry_frame_plain.cpp - the frame of a home without a simulator: run the call, keep exceptions in.
#include "transform/entry_frame.h"

namespace kvxtransform {

KvxError_t RunEntry(const char*, const EntryCall& call) noexcept {
    try {
        return call.Run();
    } catch (...) {
        return KvxErrorInternalFault;
    }
}

uint32_t AnsweredVersion() { return kLibraryVersion; }

}  // namespace kvxtransform
