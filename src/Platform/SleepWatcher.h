#pragma once

#include <QObject>

// Tells when the machine is about to sleep and when it woke, from logind's
// PrepareForSleep signal on the system bus. Without logind it says nothing.
class SleepWatcher : public QObject {
    Q_OBJECT
public:
    explicit SleepWatcher(QObject* parent = nullptr);
    bool isWatching() const { return watching_; }

Q_SIGNALS:
    void willSleep();
    void didWake();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    bool watching_ = false;
};
