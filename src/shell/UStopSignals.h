#pragma once
// SIGINT, SIGTERM and SIGHUP (a closed terminal or ssh session) ask a
// command-line run to stop after the record under way, so that it ends with
// its summary and nothing half-written, instead of the program ending at
// once. A second such signal, whichever of them, ends the program at once.
// Once installed the handlers stand until the process ends: a signal that
// comes after the run's summary leaves the run's outcome as it is.
class TStopSignals {
public:
    // From here on, for the rest of the process.
    static void Install();
    // The signal that asked to stop since Install; 0 when none did.
    static int Received();
};
