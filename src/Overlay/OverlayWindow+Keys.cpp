// Keys: the tool shortcuts every overlay watches for in the whole
// application, and the keys its content view takes when it has focus.
#include "Overlay/OverlayWindow.h"

#include "Core/DebugLogger.h"
#include "Overlay/OverlayContentView.h"

#include <QEvent>
#include <QKeyEvent>

namespace {

struct ToolShortcut {
    Qt::Key key;
    std::optional<ToolType> tool;
    const char* logLine;
};

// Control-Option-letter on the original keyboard; control maps to Meta and
// option to Alt here, leaving Ctrl and Alt combinations to other programs.
const ToolShortcut kToolShortcuts[] = {
    {Qt::Key_P, ToolType::pen, "Global Monitor: Switched to Pen"},
    {Qt::Key_H, ToolType::highlighter, "Global Monitor: Switched to Highlighter"},
    {Qt::Key_E, ToolType::eraser, "Global Monitor: Switched to Eraser"},
    {Qt::Key_M, std::nullopt, "Global Monitor: Switched to Move"},
    {Qt::Key_T, ToolType::text, "Global Monitor: Switched to Text"},
};

constexpr Qt::KeyboardModifiers kToolModifiers = Qt::MetaModifier | Qt::AltModifier;

// The keys the content view acts on when it has focus (handleContentViewKey):
// the loupe, the colour picker, the rulers and Escape.
bool isContentViewKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers held = event.modifiers() & (Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier);
    if ((event.modifiers() & Qt::MetaModifier) && event.key() == Qt::Key_M)
        return true;
    if (held == Qt::MetaModifier && (event.key() == Qt::Key_I || event.key() == Qt::Key_R))
        return true;
    return event.key() == Qt::Key_Escape;
}

bool isToolShortcut(const QKeyEvent& event)
{
    if ((event.modifiers() & kToolModifiers) != kToolModifiers)
        return false;
    for (const ToolShortcut& shortcut : kToolShortcuts)
        if (event.key() == shortcut.key)
            return true;
    return false;
}

}  // namespace

bool OverlayWindow::eventFilter(QObject* watched, QEvent* event)
{
    showGrabAtFirstExpose(watched, event);
    updateShadowAfterFirstExpose(watched, event);
    noteContentPainted(watched, event);
    if (event->type() == QEvent::KeyPress && handleToolShortcut(*static_cast<QKeyEvent*>(event)))
        return true;
    // Keys the focused capture handles itself are its own: claimed before any
    // application-wide key of a menu can take them.
    if (event->type() == QEvent::ShortcutOverride && overlayView_ && watched == overlayView_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isContentViewKey(*key) || isToolShortcut(*key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool OverlayWindow::handleToolShortcut(const QKeyEvent& event)
{
    if ((event.modifiers() & kToolModifiers) != kToolModifiers)
        return false;
    for (const ToolShortcut& shortcut : kToolShortcuts) {
        if (event.key() == shortcut.key) {
            setCurrentTool(shortcut.tool);
            DebugLogger::shared().log(QString::fromLatin1(shortcut.logLine));
            return true;
        }
    }
    return false;
}

bool OverlayWindow::handleContentViewKey(const QKeyEvent& event)
{
    if ((event.modifiers() & Qt::MetaModifier) && event.key() == Qt::Key_M) {
        toggleLoupe();
        return true;
    }
    // The key equivalents the context menu shows for the colour picker and
    // the rulers. One picker at a time: the key ends whichever capture runs
    // one, and starts this capture's only when none did.
    if ((event.modifiers() & (Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier)) == Qt::MetaModifier) {
        if (event.key() == Qt::Key_I) {
            for (OverlayWindow* any : allOverlays()) {
                if (any->isColorPickerMode) {
                    any->toggleColorPicker();
                    return true;
                }
            }
            toggleColorPicker();
            return true;
        }
        if (event.key() == Qt::Key_R) {
            toggleRuler();
            return true;
        }
    }
    if (event.key() != Qt::Key_Escape)
        return false;
    if (isColorPickerMode) {
        toggleColorPicker();
    } else if (isLoupeActive()) {
        toggleLoupe();
    } else {
        endCropMode();
        if (currentTool()) {
            setCurrentTool(std::nullopt);
            DebugLogger::shared().log(QStringLiteral("ESC - Tool Cleared"));
        }
    }
    return true;
}
