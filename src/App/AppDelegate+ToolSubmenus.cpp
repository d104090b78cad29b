// Pen, highlighter and eraser submenus of the delegate's own, with the
// commands their items send: each sets a colour or a size and gives the tool
// to every registered capture. The menus users see take the context menu's
// submenus instead; these stand ready for a menu that wants them.
#include "App/AppDelegate.h"

#include "Annotation/CodableColor.h"
#include "Annotation/ToolManager.h"
#include "Core/Constants.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/ToolPalette.h"
#include "Overlay/OverlayWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <cmath>

namespace {

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

// Adds one item whose data is the value that the command will later read back through hexOf or
// integerOf. The item is checkable only when it is checked, so an unchecked choice shows no empty
// box.
QAction* addChoice(QMenu* menu, AppDelegate* delegate, const QString& title, const QVariant& value, bool checked,
                   void (AppDelegate::*command)(const QAction*))
{
    QAction* action = menu->addAction(title);
    action->setData(value);
    action->setCheckable(checked);
    action->setChecked(checked);
    // The action passes itself as the sender. With the delegate as context, the connection ends
    // when either of the two is destroyed.
    QObject::connect(action, &QAction::triggered, delegate, [delegate, action, command] { (delegate->*command)(action); });
    return action;
}

// Compares without regard to case, so "ffcc00" matches "FFCC00"; the rest of the notation has to
// agree.
bool sameHex(const QString& hex, const CodableColor& color)
{
    return hex.toUpper() == color.hexString().toUpper();
}

// Accepts only data stored as a string. A missing sender or another type gives nullopt, and the
// colour commands then return without changing anything.
std::optional<QString> hexOf(const QAction* sender)
{
    if (!sender || sender->data().typeId() != QMetaType::QString)
        return std::nullopt;
    return sender->data().toString();
}

// The strict type test matters because 0 is a valid pen size index: a plain toInt() on unsuitable
// data would also give 0 and pick the thin pen.
std::optional<int> integerOf(const QAction* sender)
{
    if (!sender || sender->data().typeId() != QMetaType::Int)
        return std::nullopt;
    return sender->data().toInt();
}

}  // namespace

// The menu is made without a parent, so whoever asks for it must take ownership. Its check marks
// are worked out once, here, and do not follow later changes.
QMenu* AppDelegate::createPenSubmenu()
{
    auto* menu = new QMenu;
    OverlayWindow* current = currentActiveOverlay();
    // A mark needs an active capture that holds the pen; the stored pen colour and size alone do
    // not check anything.
    const bool pen = current && current->currentTool() == ToolType::pen;
    ToolManager& tools = ToolManager::shared();
    for (const PaletteColor& color : ToolPalette::pen())
        addChoice(menu, this, color.displayName(), color.hex(), pen && sameHex(color.hex(), tools.penColor()),
                  &AppDelegate::menuSetPenColor);
    menu->addSeparator();
    const char* sizes[] = {"menu.pen.thin", "menu.pen.medium", "menu.pen.thick"};
    // Each item carries the index 0 to 2, not the size itself. The mark compares the size at that
    // index exactly, so a stored size outside these three leaves all of them unchecked.
    for (int i = 0; i < 3; ++i)
        addChoice(menu, this, text(sizes[i]), i, pen && Constants::penSizes[i] == tools.penSize(), &AppDelegate::menuSetPenSize);
    return menu;
}

QMenu* AppDelegate::createHighlighterSubmenu()
{
    auto* menu = new QMenu;
    OverlayWindow* current = currentActiveOverlay();
    const bool highlighter = current && current->currentTool() == ToolType::highlighter;
    for (const PaletteColor& color : ToolPalette::highlighter())
        addChoice(menu, this, color.displayName(), color.hex(),
                  highlighter && sameHex(color.hex(), ToolManager::shared().highlighterColor()),
                  &AppDelegate::menuSetHighlighterColor);
    return menu;
}

QMenu* AppDelegate::createEraserSubmenu()
{
    auto* menu = new QMenu;
    OverlayWindow* current = currentActiveOverlay();
    const bool eraser = current && current->currentTool() == ToolType::eraser;
    // The size is cut to whole points before it is compared.
    const int size = int(std::trunc(ToolManager::shared().eraserSize()));
    // Unlike the pen items, these carry the size itself: choosing the medium one hands 20 to
    // menuSetEraserSize. A stored size of 20.7 is cut to 20 and checks medium, while 39.9 becomes
    // 39 and checks none.
    const struct { const char* key; int points; } sizes[] = {
        {"menu.eraser.small", 10}, {"menu.eraser.medium", 20}, {"menu.eraser.large", 40}};
    for (const auto& entry : sizes)
        addChoice(menu, this, text(entry.key), entry.points, eraser && size == entry.points, &AppDelegate::menuSetEraserSize);
    return menu;
}

void AppDelegate::menuSetPenColor(const QAction* sender)
{
    const auto hex = hexOf(sender);
    if (!hex)
        return;
    // The colour is stored in the shared ToolManager before the pen is handed to the captures. The
    // other three commands keep the same order.
    ToolManager::shared().setPenColor(CodableColor::fromHex(*hex));
    selectToolForAll(ToolType::pen, Qt::CrossCursor, QStringLiteral("Pen color set to ") + *hex + QStringLiteral(" for all overlays"));
}

void AppDelegate::menuSetPenSize(const QAction* sender)
{
    const auto index = integerOf(sender);
    if (!index)
        return;
    // Passes the index on, as createPenSubmenu stored it; menuSetEraserSize passes points instead.
    ToolManager::shared().setPenSize(*index);
    selectToolForAll(ToolType::pen, Qt::CrossCursor,
                     QStringLiteral("Pen size set to index %1 for all overlays").arg(*index));
}

void AppDelegate::menuSetHighlighterColor(const QAction* sender)
{
    const auto hex = hexOf(sender);
    if (!hex)
        return;
    ToolManager::shared().setHighlighterColor(CodableColor::fromHex(*hex));
    selectToolForAll(ToolType::highlighter, Qt::CrossCursor,
                     QStringLiteral("Highlighter color set to ") + *hex + QStringLiteral(" for all overlays"));
}

void AppDelegate::menuSetEraserSize(const QAction* sender)
{
    const auto points = integerOf(sender);
    if (!points)
        return;
    ToolManager::shared().setEraserSize(*points);
    selectToolForAll(ToolType::eraser, Qt::CrossCursor,
                     QStringLiteral("Eraser size set to %1 for all overlays").arg(*points));
}
