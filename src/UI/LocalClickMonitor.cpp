/*
 * Filters the application's mouse events and offers each left or right press to a handler before
 * the target window gets it. The answer decides whether the press goes on, and swallowed_
 * remembers the buttons whose release must be withheld too.
 */
#include "UI/LocalClickMonitor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Walks up the parents, so a plain child inside a menu counts as well. Names match by substring:
// QMenuBar is caught by "Menu".
bool isMenuOrPopup(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->windowType() == Qt::Popup)
            return true;
        const QString name = QString::fromLatin1(w->metaObject()->className());
        if (name.contains(QLatin1String("Menu")) || name.contains(QLatin1String("StatusBar"))
            || name.contains(QLatin1String("PopUp"), Qt::CaseInsensitive)
            || name.contains(QLatin1String("SystemTray")))
            return true;
    }
    return false;
}

}  // namespace

LocalClickMonitor::LocalClickMonitor(Handler handler, QObject* parent)
    : QObject(parent)
    , handler_(std::move(handler))
{
    qApp->installEventFilter(this);
}

LocalClickMonitor::~LocalClickMonitor()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool LocalClickMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Qt delivers the second press of a quick pair as a double-click event, so without that type
    // it would be missed.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    // Every press reaches its native window first, then the widgets inside;
    // the window alone is watched, so each press counts once.
    if (!watched->isWindowType())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::MouseButton button = mouse->button();
    if (type == QEvent::MouseButtonRelease) {
        // A release is withheld only if its own press was; the button's bit is then cleared for
        // the next click.
        if (!(swallowed_ & button))
            return false;
        swallowed_ &= ~button;
        return true;
    }
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return false;

    auto* window = static_cast<QWindow*>(watched);
    const QWidget* topLevel = QWidget::find(window->winId());
    const QWidget* under = topLevel;
    if (topLevel) {
        const QPoint local = topLevel->mapFromGlobal(mouse->globalPosition().toPoint());
        if (const QWidget* child = topLevel->childAt(local))
            under = child;
    }
    Press press;
    press.button = button;
    press.globalPos = mouse->globalPosition().toPoint();
    // A window with no QWidget behind it is treated as a menu or pop-up.
    press.onMenuOrPopup = QApplication::activePopupWidget() != nullptr || !topLevel || isMenuOrPopup(under);
    // The handler may end this monitor's watch: keep nothing of `this` after it.
    const bool swallow = handler_ && handler_(press);
    if (swallow)
        swallowed_ |= button;
    return swallow;
}
