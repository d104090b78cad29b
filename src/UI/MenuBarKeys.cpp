#include "UI/MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <functional>
#include <utility>

namespace {

QKeyCombination combinationOf(const QKeyEvent& event)
{
    return QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
}

bool isModifierOnly(int key)
{
    return key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta ||
           key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R ||
           key == 0;
}

}  // namespace

MenuBarKeys::MenuBarKeys(QMenuBar* bar, Validator validator)
    : QObject(bar)
    , bar_(bar)
    , validator_(std::move(validator))
{
    qApp->installEventFilter(this);
}

MenuBarKeys::~MenuBarKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QAction* MenuBarKeys::itemFor(const QKeyEvent& event) const
{
    QAction* item = itemWithKey(event);
    // An item that would not run leaves its key to the window.
    return item && (!validator_ || validator_(item)) ? item : nullptr;
}

QAction* MenuBarKeys::itemWithKey(const QKeyEvent& event) const
{
    if (!bar_ || isModifierOnly(event.key()))
        return nullptr;
    const QKeyCombination pressed = combinationOf(event);
    // A shifted symbol ("?" on Shift+/) may be written with or without Shift.
    const QKeyCombination unshifted(pressed.keyboardModifiers() & ~Qt::ShiftModifier, pressed.key());
    QAction* found = nullptr;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (found)
                return;
            if (QMenu* menu = action->menu()) {
                if (action->isEnabled() && action->isVisible())
                    walk(menu->actions());
                if (found)
                    return;
            }
            if (action->isSeparator() || !action->isEnabled() || action->shortcut().isEmpty() ||
                action->shortcutContext() != Qt::ApplicationShortcut)
                continue;
            const QKeyCombination key = action->shortcut()[0];
            if (key == pressed || (key == unshifted && !(key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z)))
                found = action;
        }
    };
    walk(bar_->actions());
    return found;
}

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt asks the focused widget, then each parent up to its window,
        // whether it takes the key itself; a window reached with the key
        // still unclaimed leaves it to the menu.
        claimed_ = nullptr;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (!widget || !widget->isWindow() || key->isAccepted() || QApplication::activePopupWidget())
            return false;
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != widget->window())
            return false;
        QAction* item = itemWithKey(*key);
        if (!item)
            return false;
        // Claiming the key as the window's own keeps Qt from acting on it as
        // well; the press that follows runs the item. An item that would not
        // run is claimed all the same, since Qt's own shortcut for it (live
        // while the bar is shown) would swallow the key, but its press goes
        // on to the focused widget.
        key->accept();
        if (validator_ && !validator_(item))
            return true;
        claimed_ = item;
        claimedKey_ = combinationOf(*key);
        return true;
    }
    if (event->type() == QEvent::KeyPress && claimed_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (combinationOf(*key) != claimedKey_)
            return false;
        QPointer<QAction> item = claimed_;
        claimed_ = nullptr;
        if (item && item->isEnabled())
            item->trigger();
        return true;
    }
    return false;
}
