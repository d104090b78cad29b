#include "Platform/ScreenSettle.h"

#include "Platform/DamageWatcher.h"
#include "Platform/DisplaySync.h"
#include "Platform/XcbSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

using namespace std::chrono_literals;

// A program repaints what a menu uncovered as soon as the server tells it,
// and a compositor shows that in its next frame: this long without a change
// means both have happened.
constexpr auto kQuiet = 30ms;
// How often our own expose events are answered while the screen is watched.
constexpr auto kSlice = 5ms;

void closeOpenMenus()
{
    // The innermost popup first; a submenu closes with its parent anyway.
    for (int i = 0; i < 16; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        popup->close();
    }
}

}  // namespace

void ScreenSettle::afterMenus(std::chrono::milliseconds limit)
{
    QElapsedTimer waited;
    waited.start();
    // Watch from before the menus go, so that a repaint that comes quickly
    // is not missed; a fresh watch reports the whole screen once.
    std::unique_ptr<DamageWatcher> watch;
    if (qtXcbConnection()) {
        watch = DamageWatcher::create();
        if (watch && watch->start(0))
            watch->waitForDamage(0ms);
        else
            watch.reset();
    }
    closeOpenMenus();
    if (!qtXcbConnection())
        return;
    // Once the server has taken the menus away, its expose events for our
    // windows under them are on their way: until we answer them, those
    // windows show whatever the menus left there (they keep no background of
    // their own). They are answered here, input left queued, while the screen
    // is watched until nothing on it has changed for a while.
    DisplaySync::waitForServer();
    QElapsedTimer sinceChange;
    sinceChange.start();
    const auto left = [&] { return limit - std::chrono::milliseconds(waited.elapsed()); };
    while (left() > 0ms) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const auto slice = std::min<std::chrono::milliseconds>(kSlice, left());
        if (watch ? watch->waitForDamage(slice) : false)
            sinceChange.restart();
        else if (sinceChange.elapsed() >= kQuiet.count())
            break;
        if (!watch)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, int(slice.count()));
    }
    // Whatever we painted last is on the screen before anyone grabs it.
    DisplaySync::waitForServer();
}
