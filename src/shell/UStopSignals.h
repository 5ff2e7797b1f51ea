#pragma once
// SIGINT and SIGTERM ask a command-line run to stop after the record under
// way, so that it ends with its summary and nothing half-written, instead of
// the program ending at once. A second such signal ends it as before. The
// handlers stand while an instance lives (one at a time).
class TStopSignals {
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals &) = delete;
    TStopSignals &operator=(const TStopSignals &) = delete;

    // The signal that asked to stop while the handlers stood; 0 when none did.
    static int Received();
};
