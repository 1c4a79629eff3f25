// cpu_features.h - which vector instructions this processor and its operating system allow.
//
// Code with a vector path compiles it for its instruction set alone (a target attribute) and asks
// here at run time before it takes it, so one build runs on every x86-64 machine.
#pragma once

namespace platform {

bool CpuHasSsse3();
bool CpuHasAvx2();  // includes the operating system's saving of the 256-bit registers

}  // namespace platform
