// fuzz_sim_config.cpp - the simulator's JSON configuration: any text is a configuration or a
// refusal with a message, never a crash; a configuration reads back from its own canonical text.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "sim/frame/sim_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kvxsim::Configuration configuration;
    try {
        configuration = kvxsim::ParseConfiguration(text);
    } catch (const std::exception&) {
        return 0;
    }
    try {
        if (kvxsim::ParseConfiguration(configuration.canonical).canonical != configuration.canonical) std::abort();
    } catch (const std::exception&) {
        std::abort();  // the simulator wrote a text it cannot read
    }
    return 0;
}
