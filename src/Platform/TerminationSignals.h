#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl+C in a terminal,
// a closed terminal) into a signal on the GUI thread, so the program ends
// through its own teardown instead of dying with writes in flight. The
// handler only writes the signal number into a pipe; everything else runs in
// the event loop. A second signal while the first is handled is ignored; the
// teardown is bounded, so a stuck one still ends by SIGKILL.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;  // puts the default actions back

    static constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
};
