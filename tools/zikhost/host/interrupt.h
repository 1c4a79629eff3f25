// interrupt.h - Ctrl-C during an acquisition: the first asks the run to end cleanly (stop,
// release, summary, exit code 130), a second one ends the process at once.
#pragma once

namespace zikhost {

constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report a program ended by Ctrl-C

// From now on Ctrl-C sets the flag instead of ending the process.
void CatchCtrlC();
bool CtrlCPressed();

}  // namespace zikhost
