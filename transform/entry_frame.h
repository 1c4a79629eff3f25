// entry_frame.h - what an SDK home puts around each entry point of the transform library.
//
// The conversions are the same in every home; what surrounds a call is the home's own. The
// simulator's home records every call in its journal, can make one fail and answers the version
// of its configuration (sim/transform_entry_frame.cpp); a plain home only keeps exceptions inside
// (entry_frame_plain.cpp). Each build of the library links exactly one of the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/kvx_api.h"

namespace kvxtransform {

// The library's own version, packed a << 24 | b << 16 | c << 8 | d: 2.1.0.7.
constexpr uint32_t kLibraryVersion = 0x02010007;

// Receives the input arguments of a call in declaration order, for a home that records them.
class ArgumentWriter {
public:
    virtual void Text(const char* text, size_t maxLength) = 0;
    virtual void Int(int64_t value) = 0;
    virtual void UInt(uint64_t value) = 0;
    virtual void Double(double value) = 0;
    virtual void Pointer(const void* pointer) = 0;

protected:
    ~ArgumentWriter() = default;
};

// One call of an entry point: its arguments and its work.
class EntryCall {
public:
    virtual void Describe(ArgumentWriter& arguments) const = 0;
    virtual KvxError_t Run() const = 0;

protected:
    ~EntryCall() = default;
};

// Runs the call as the home does; no exception leaves it (one that is caught answers
// KvxErrorInternalFault).
KvxError_t RunEntry(const char* name, const EntryCall& call) noexcept;

// What KvxGetImageTransformVersion answers. May throw; it is called inside RunEntry.
uint32_t AnsweredVersion();

// Binds a describing and a working lambda into an EntryCall and runs it.
template <typename DescribeFn, typename BodyFn>
KvxError_t Entry(const char* name, DescribeFn&& describe, BodyFn&& body) noexcept {
    class Call final : public EntryCall {
    public:
        Call(DescribeFn& describe, BodyFn& body) : describe_(describe), body_(body) {}
        void Describe(ArgumentWriter& arguments) const override { describe_(arguments); }
        KvxError_t Run() const override { return body_(); }

    private:
        DescribeFn& describe_;
        BodyFn& body_;
    };
    return RunEntry(name, Call(describe, body));
}

}  // namespace kvxtransform
