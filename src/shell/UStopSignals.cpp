#include "shell/UStopSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_received = 0;

#ifndef _WIN32
struct sigaction g_oldInt, g_oldTerm;

void Record(int signal)
{
    g_received = signal;
}
#endif

}

TStopSignals::TStopSignals()
{
    g_received = 0;
#ifndef _WIN32
    struct sigaction action {};
    action.sa_handler = &Record;
    sigemptyset(&action.sa_mask);
    // Calls under way go on; the second signal finds the default action back.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &g_oldInt);
    sigaction(SIGTERM, &action, &g_oldTerm);
#endif
}

TStopSignals::~TStopSignals()
{
#ifndef _WIN32
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
#endif
}

int TStopSignals::Received()
{
    return g_received;
}
