#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (the session ending, `kill`), SIGINT and SIGHUP as a Qt signal on
// the GUI thread, so the program ends as it does on Quit and keeps what the
// user made instead of dying in the middle. The handler only writes a byte
// to a socket; everything else happens in the event loop.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier* notifier_ = nullptr;
};
