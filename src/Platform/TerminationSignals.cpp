/*
 * Carries termination signals from the handler through a pipe to the event loop, where a socket
 * notifier wakes readSignal, which emits one Qt signal per byte read.
 */
#include "Platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One pipe for the process: a signal handler may touch nothing but it.
int signalPipe[2] = {-1, -1};

extern "C" void writeSignalNumber(int signalNumber)
{
    // write may change errno, which the interrupted code could be about to check.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    // The pipe outlives the object and is reused by a later one. If it cannot be made, no handler
    // is installed and the signals keep their current actions.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : handledSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (int number : handledSignals)
        ::signal(number, SIG_DFL);
}

void TerminationSignals::readSignal()
{
    unsigned char number = 0;
    // The read end does not block, so the loop ends once the pipe is empty.
    while (::read(signalPipe[0], &number, 1) == 1)
        Q_EMIT terminationRequested(number);
}
