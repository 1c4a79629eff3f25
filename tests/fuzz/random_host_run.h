// random_host_run.h - runs a step list through the host's door and checks, after every step, what
// must hold whatever the steps did: host buffers written only inside what the host was told,
// results and status words in their domains, texts terminated, frame records conserved, no call
// hanging, and a fresh session that still delivers an image at the end.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tests/fuzz/random_host_steps.h"

namespace randomhost {

struct Outcome {
    bool failed = false;
    size_t step = 0;   // the failing step's index in the list (the list's size: the closing session)
    std::string what;  // the invariant that broke, with what was seen
    std::map<std::string, uint64_t> covered;  // steps run by kind and result, invariants checked
};

// A call (or a bounded wait of a check) that takes longer than this is a hang: the watchdog
// prints the seed and the step and ends the process with exit code 3.
constexpr unsigned kCallBoundMs = 15000;

Outcome RunSequence(const Sequence& sequence);

}  // namespace randomhost
