#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QKeyEvent;
class QMenuBar;

// The keys of a menu bar's application-wide items, answered in every window of
// the program: a capture, a sticky note, the settings window, not only the
// window that carries the bar. Qt alone answers them only while that bar is
// shown and reachable from the active window.
//
// A key goes to the menu only when the window in front leaves it: the focused
// widget and its parents are asked first (Qt's shortcut override), so a text
// field keeps the keys it types with and a capture keeps the keys it handles
// itself. The item then runs as if chosen, once per press; a disabled item,
// an open popup menu or a modal dialog in the way leaves the key alone, so the
// focused window gets it as if the bar were not there.
class MenuBarKeys : public QObject {
    Q_OBJECT
public:
    // Whether an item may run now. The bar's items are enabled while their
    // menus are closed and decided on at each use, so a key is checked here
    // before it is taken from the window.
    using Validator = std::function<bool(QAction*)>;

    // Lives as the bar's child and watches the application's key events.
    explicit MenuBarKeys(QMenuBar* bar, Validator validator = {});
    ~MenuBarKeys() override;

    // The bar's application-wide item that answers `event`, if any.
    QAction* itemFor(const QKeyEvent& event) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The same, whether or not the item would run now.
    QAction* itemWithKey(const QKeyEvent& event) const;

    QPointer<QMenuBar> bar_;
    Validator validator_;
    // The item whose key was claimed from the window, run when its press comes.
    QPointer<QAction> claimed_;
    QKeyCombination claimedKey_;
};
