#include "shell/UStopSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_received = 0;

#ifndef _WIN32
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void Record(int signal)
{
    if (!g_received) {
        g_received = signal;
        return;
    }
    // The second: the signal's own action ends the program once this
    // handler returns (the signal is held back until then).
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}
#endif

}

void TStopSignals::Install()
{
    g_received = 0;
#ifndef _WIN32
    struct sigaction action {};
    action.sa_handler = &Record;
    // One handler at a time: a second signal waits for the first's record.
    sigemptyset(&action.sa_mask);
    for (const int signal : StopSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART; // calls under way go on
    for (const int signal : StopSignals)
        sigaction(signal, &action, nullptr);
#endif
}

int TStopSignals::Received()
{
    return g_received;
}
