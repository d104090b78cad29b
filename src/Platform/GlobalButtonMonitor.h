#pragma once

#include <QObject>
#include <QPoint>

// Mouse-button presses anywhere on the desktop, also on other programs'
// windows and on the desktop background, for modes that end on a click
// outside (crop handles, the loupe). Watching costs nothing between presses;
// it is switched on only while somebody holds a watch.
class GlobalButtonMonitor : public QObject {
    Q_OBJECT

public:
    explicit GlobalButtonMonitor(QObject* parent = nullptr) : QObject(parent) {}

    // Watches are counted: presses are reported while at least one is held.
    void retain();
    void release();
    bool isWatching() const { return watchers_ > 0; }

    // The desktop's monitor on X11; elsewhere one that never reports anything.
    static GlobalButtonMonitor& shared();

signals:
    // `globalPos` is in Qt's global coordinates (y down). `onOwnWindow` tells a
    // press on one of this program's windows (which also arrives there as an
    // ordinary mouse event) from one elsewhere.
    void buttonPressed(Qt::MouseButton button, QPoint globalPos, bool onOwnWindow);

protected:
    virtual void startWatching() {}
    virtual void stopWatching() {}

private:
    int watchers_ = 0;
};

