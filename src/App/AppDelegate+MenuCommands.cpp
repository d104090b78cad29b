// The main menu's standard commands: Edit on the text field the user types in,
// Window on the window the user works in, and hiding the program as a whole.
#include "App/AppDelegate.h"

#include "Core/Logger.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/OtherApplicationsHider.h"
#include "UI/MainWindow.h"

#include <QApplication>
#include <QMetaMethod>
#include <QWindow>

#include <utility>

namespace {

bool answers(QWidget* widget, const char* command)
{
    if (!widget)
        return false;
    return widget->metaObject()->indexOfMethod(QMetaObject::normalizedSignature((QByteArray(command) + "()").constData())) >= 0;
}

// The tray icon on a desktop that embeds it (XEmbed) is a top-level window
// of ours too; it is the way back to the program, never a window to put away.
bool isTrayIconWindow(QWidget* window)
{
    return window->inherits("QSystemTrayIconSys") || window->objectName() == QLatin1String("QSystemTrayIconSys");
}

bool isWorkWindow(QWidget* window, QWidget* mainWindow)
{
    return window && window != mainWindow && window->isWindow() && window->windowType() != Qt::Popup &&
           window->windowType() != Qt::ToolTip && !isTrayIconWindow(window);
}

}  // namespace

// Clicking the menu bar gives the keyboard to the main window, so the window
// the user was working in is remembered as its keyboard focus moves.
void AppDelegate::trackWorkWindows()
{
    if (workWindowsTracked_)
        return;
    workWindowsTracked_ = true;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isWorkWindow(now->window(), dockWindow_))
            lastWorkWindow_ = now->window();
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (!window)
            return;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window && isWorkWindow(widget, dockWindow_))
                lastWorkWindow_ = widget;
    });
}

QWidget* AppDelegate::editTarget() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != dockWindow_ && answers(focus, "copy"))
        return focus;
    if (lastWorkWindow_ && lastWorkWindow_->isVisible()) {
        QWidget* remembered = lastWorkWindow_->focusWidget();
        if (answers(remembered, "copy"))
            return remembered;
    }
    return nullptr;
}

void AppDelegate::performEditCommand(const char* command)
{
    QWidget* target = editTarget();
    if (!target || !answers(target, command))
        return;
    // The keyboard goes back to the field, as it would have stayed there had
    // the menu bar not taken it.
    if (target->window() != QApplication::activeWindow())
        target->window()->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
    QMetaObject::invokeMethod(target, command);
}

QWidget* AppDelegate::keyWindow() const
{
    QWidget* active = QApplication::activeWindow();
    if (active && active != dockWindow_)
        return active;
    if (lastWorkWindow_ && lastWorkWindow_->isVisible())
        return lastWorkWindow_;
    return dockWindow_;
}

void AppDelegate::minimizeKeyWindow()
{
    QWidget* window = keyWindow();
    if (window && !(window->windowFlags() & Qt::FramelessWindowHint) && window->windowType() != Qt::Tool)
        window->showMinimized();
}

void AppDelegate::zoomKeyWindow()
{
    QWidget* window = keyWindow();
    if (!window || (window->windowFlags() & Qt::FramelessWindowHint) || window->windowType() == Qt::Tool)
        return;
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

// Every visible window of the program comes forward, the one in use last.
void AppDelegate::arrangeInFront()
{
    QWidget* key = keyWindow();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != key && isWorkWindow(window, nullptr))
            window->raise();
    if (key) {
        key->raise();
        key->activateWindow();
    }
}

// Hiding the program puts away every window it shows and leaves the main
// window as a taskbar entry; bringing that entry back shows them again.
void AppDelegate::hideApplication()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == dockWindow_ || !window->isVisible() || !isWorkWindow(window, dockWindow_))
            continue;
        hiddenByHideApplication_ << window;
        window->hide();
    }
    if (dockWindow_)
        dockWindow_->showMinimized();
    Logger::shared().info(QStringLiteral("Application hidden"));
    updateStatusMenu();
}

void AppDelegate::unhideApplication()
{
    const QList<QPointer<QWidget>> windows = std::exchange(hiddenByHideApplication_, {});
    for (const QPointer<QWidget>& window : windows) {
        if (!window)
            continue;
        if (auto* overlay = qobject_cast<OverlayWindow*>(window.data()))
            overlay->rescueOntoScreenIfStranded();
        window->show();
        window->raise();
    }
    if (dockWindow_ && dockWindow_->isMinimized())
        dockWindow_->showNormal();
    if (!windows.isEmpty())
        updateStatusMenu();
}

void AppDelegate::hideOtherApplications()
{
    const int hidden = OtherApplicationsHider::shared().hideOthers();
    Logger::shared().info(QStringLiteral("Other applications hidden (%1 windows)").arg(hidden));
}

void AppDelegate::unhideAllApplications()
{
    unhideApplication();
    OtherApplicationsHider::shared().showAll();
}
