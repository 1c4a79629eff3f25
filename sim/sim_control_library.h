// sim_control_library.h - a simulated library loaded for its control functions.
//
// Tests, the benchmarks and tools load the simulated library from the path the adapter uses, so
// that both share one instance, and resolve the control list (sim/kvxsim_control.h) from it. A
// library that is not the simulator's loads but resolves nothing.
#pragma once

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "sim/kvxsim_control.h"

class SimControlLibrary {
public:
    // Loads `path` and resolves the common control functions and, with `camera`, the camera
    // library's too.
    SimControlLibrary(const std::string& path, bool camera) : module_(platform::LoadLibraryPlain(path.c_str())) {
        if (module_ != nullptr)
            complete_ = controls_.Resolve([this](const char* name) { return Symbol(name); }, camera);
    }
    ~SimControlLibrary() {
        if (module_ != nullptr) platform::FreeLibraryModule(module_);
    }
    SimControlLibrary(const SimControlLibrary&) = delete;
    SimControlLibrary& operator=(const SimControlLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // Loaded, with every control function asked for.
    bool Complete() const { return complete_; }
    // The control functions; those the library lacks are null.
    const KvxSimControls& Controls() const { return controls_; }
    // Another function of the same library (an SDK entry point), null when it has none.
    void* Symbol(const char* name) const { return module_ != nullptr ? platform::FindSymbol(module_, name) : nullptr; }
    // The same as the pointer type `Function`.
    template <typename Function>
    Function Entry(const char* name) const {
        Function function = nullptr;
        void* address = Symbol(name);
        // A plain address becomes a function pointer by copy: there is no cast between the two.
        std::memcpy(&function, &address, sizeof address);
        return function;
    }

private:
    platform::ModuleHandle module_ = nullptr;
    KvxSimControls controls_;
    bool complete_ = false;
};
