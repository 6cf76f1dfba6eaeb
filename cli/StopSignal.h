#pragma once
// Ctrl+C (SIGINT), SIGTERM and SIGHUP during a run without the window: the handler only sets
// the engine's stop flag, so the member in progress ends within a fraction of a second and
// leaves nothing behind. A second signal of the same kind ends the process the default way.
#include <cstdint>

class StopSignal
{
public:
    StopSignal();   // installs the handlers
    ~StopSignal();  // restores the ones before
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // The flag for the archive object (cUnzip::SetStopFlag); set from the handler.
    static int32_t* Flag();
    static bool Stopped();
    // The signal that stopped the run, 0 when none.
    static int Signal();
};
