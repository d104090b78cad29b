// The Tools menu, rebuilt from the current capture each time it opens, and the
// validation that enables and checks the items of the tray menu, the main menu
// and the Tools menu each time one of them opens.
#include "App/AppDelegate.h"

#include "Cache/CacheManager.h"
#include "Core/Constants.h"
#include "Core/LanguageManager.h"
#include "Core/SymbolIcons.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/KeyMapping.h"
#include "UI/ContextMenuBuilder.h"
#include "UI/ContextMenuSettings.h"
#include "UI/MainWindow.h"
#include "UI/OverlayContextMenuInstruments.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>
#include <QTimer>

namespace {

using Shortcut = Constants::Shortcut;

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

// Only a set mark is drawn: an unchecked checkable item would show an empty box here.
void setCheckMark(QAction* action, bool on)
{
    action->setCheckable(on);
    action->setChecked(on);
}

// Tells items that carry ContextMenuItemData from the delegate's own. The validation passes over
// such items, and the handler in connectToolsMenu performs them unless they are marked as
// dispatching themselves.
bool isCarriedByBuilder(const QAction* action)
{
    return action->data().userType() == qMetaTypeId<ContextMenuItemData>();
}

// The 23 commands that need at least one registered capture.
const QSet<QString>& captureCommands()
{
    static const QSet<QString> commands{
        "saveCurrentOverlay", "saveAllScreenshots", "closeCurrentOverlay", "closeAllScreenshots", "findPelloquins",
        "hideAllScreenshots", "unhideAllScreenshots", "groupAllScreenshots", "ungroupAllScreenshots", "selectPenTool",
        "selectHighlighterTool", "selectEraserTool", "selectTextTool", "selectTextCurrentOverlay", "selectBlurTool",
        "selectCropTool", "toggleLockCurrentOverlay", "toggleLockDisplay", "toggleColorPicker", "toggleLoupe",
        "toggleRuler", "toggleGrayscale", "toggleGhostMode",
    };
    return commands;
}

// The commands that act on the frontmost note. The names must match the "selector" property
// exactly, including the trailing colon on those that take a value.
const QSet<QString>& stickyFormatCommands()
{
    static const QSet<QString> commands{
        "stickyNoteBold", "stickyNoteUnderline", "stickyNoteStrikethrough", "stickyNoteSetFontSize:",
        "stickyNoteSetListStyle:", "stickyNoteSetColor:", "stickyNoteToggleLockToDisplay",
    };
    return commands;
}

// The two multi-line editors keep their history in the document, the line edit keeps its own. Any
// other widget, or a null target, answers false, which disables the item.
bool hasUndoOrRedo(QWidget* target, bool undo)
{
    if (auto* edit = qobject_cast<QTextEdit*>(target))
        return undo ? edit->document()->isUndoAvailable() : edit->document()->isRedoAvailable();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(target))
        return undo ? edit->document()->isUndoAvailable() : edit->document()->isRedoAvailable();
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        return undo ? edit->isUndoAvailable() : edit->isRedoAvailable();
    return false;
}

}  // namespace

void AppDelegate::menuNeedsUpdate(QMenu* menu)
{
    // Only the Tools menu is rebuilt; a null menu or any other one is left as it is.
    if (menu && menu == toolsMenu)
        populateToolsMenu(menu);
}

// Empties the menu and fills it again from a snapshot of the active capture. Without a capture the
// items are still added, but unchecked and without submenus, and the validation then disables
// those that need one.
void AppDelegate::populateToolsMenu(QMenu* menu)
{
    // The earlier items may still be the sender of the command that is
    // running, so they go once control is back in the event loop.
    for (QAction* old : menu->actions()) {
        // actions() returns a copy of the list, so taking items out here does not disturb the
        // loop.
        menu->removeAction(old);
        // A QAction does not own the menu set on it, so a submenu has to be deleted separately
        // from its item. The parent test limits this to submenus that were handed over to this
        // menu by the add helper below.
        if (old->menu() && old->menu()->parent() == menu)
            old->menu()->deleteLater();
        // Items created by addAction have the menu as parent; an action owned elsewhere is only
        // removed.
        if (old->parent() == menu)
            old->deleteLater();
    }
    menu->setSeparatorsCollapsible(false);
    OverlayWindow* current = currentActiveOverlay();
    // Empty when there is no capture. The checks below therefore test state before reading a field
    // of it.
    const std::optional<ContextMenuState> state =
        current ? std::optional(OverlayContextMenuInstruments::stateOf(*current)) : std::nullopt;
    const std::optional<ToolType> tool = current ? current->currentTool() : std::nullopt;
    ContextMenuSettings& switches = ContextMenuSettings::shared();

    // Builds one item: the selector property is the name by which validateMenuItem recognises it,
    // while the command is what a click or the shortcut runs. The two are set independently and
    // must be kept in step.
    auto add = [&](const QString& title, const char* selector, auto command, const QKeySequence& key, const char* symbol,
                   bool checked, QMenu* submenu = nullptr) {
        QAction* action = menu->addAction(SymbolIcons::checkable(QString::fromLatin1(symbol), checked), title);
        action->setProperty("selector", QString::fromLatin1(selector));
        // Qt shows the text after a tab in the shortcut column, so the key appears in KeyMapping's
        // wording instead of Qt's own.
        if (!key.isEmpty())
            action->setText(title + QLatin1Char('\t') + KeyMapping::displayText(key));
        action->setShortcut(key);
        // The key works from whichever window of the program is active, not just the one that
        // holds the menu.
        action->setShortcutContext(Qt::ApplicationShortcut);
        setCheckMark(action, checked);
        if (submenu) {
            // Passing the flags on keeps the submenu a popup, since setParent() with a parent
            // alone would reset them. The new parent also lets the next rebuild find the submenu
            // and delete it.
            submenu->setParent(menu, submenu->windowFlags());
            submenu->setTitle(title);
            action->setMenu(submenu);
        }
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    auto keyOf = [](const Shortcut& shortcut) { return KeyMapping::toKeySequence(shortcut); };
    // An empty tool compares unequal to every tool type, so no tool is checked without a capture
    // or while the capture has none.
    auto toolIs = [&](ToolType t) { return tool == t; };
    QObject* capture = current;

    add(text("tool_pen"), "selectPenTool", &AppDelegate::selectPenTool, keyOf(Shortcut::pen), "pencil", toolIs(ToolType::pen),
        state ? ContextMenuBuilder::buildPenSubmenu(capture, *state) : nullptr);
    add(text("tool_highlighter"), "selectHighlighterTool", &AppDelegate::selectHighlighterTool, keyOf(Shortcut::highlighter),
        "highlighter", toolIs(ToolType::highlighter), state ? ContextMenuBuilder::buildHighlighterSubmenu(capture, *state) : nullptr);
    if (current) {
        // With a capture the eraser toggles on it, as its context menu does.
        const ContextMenuItemData data{QPointer<QObject>(capture), {}};
        QAction* eraser = add(text("tool_eraser"), "calculateEraserAction:", [data] { ContextMenuBuilder::calculateEraserAction(data); },
                              keyOf(Shortcut::eraser), "eraser", toolIs(ToolType::eraser));
        // The data makes this item count as carried by the builder, so the validation leaves it
        // alone. The property below it keeps the menu-wide handler in connectToolsMenu from
        // performing the eraser a second time; without it one click would toggle twice.
        eraser->setData(QVariant::fromValue(data));
        eraser->setProperty("dispatchedByItem", true);
    } else {
        add(text("tool_eraser"), "selectEraserTool", &AppDelegate::selectEraserTool, keyOf(Shortcut::eraser), "eraser", false);
    }
    add(text("tool_text"), "selectTextTool", &AppDelegate::selectTextTool, keyOf(Shortcut::text), "textformat",
        toolIs(ToolType::text), state ? ContextMenuBuilder::buildTextSubmenu(capture, *state) : nullptr);
    add(text("menu.ocr"), "selectTextCurrentOverlay", &AppDelegate::selectTextCurrentOverlay,
        QKeySequence(Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_T), "text.viewfinder", false);
    add(text("tool_blur"), "selectBlurTool", &AppDelegate::selectBlurTool, keyOf(Shortcut::blur), "drop.fill",
        toolIs(ToolType::blur), state ? ContextMenuBuilder::buildBlurSubmenu(capture, *state) : nullptr);
    add(text("tool_crop"), "selectCropTool", &AppDelegate::selectCropTool, keyOf(Shortcut::crop), "crop", false);
    // Move stands for the absence of the other modes: it is checked when a capture exists with no
    // tool chosen, the colour picker off and the loupe off.
    add(text("tool_move"), "selectMoveTool", &AppDelegate::selectMoveTool, keyOf(Shortcut::move),
        "arrow.up.and.down.and.arrow.left.and.right",
        state && !state->isColorPickerMode && !state->isLoupeActive && !state->currentTool);
    menu->addSeparator();

    // A locked capture gets the title and symbol for unlocking together with a check mark; without
    // a capture the item offers locking.
    const bool locked = state && state->isLocked;
    add(text(locked ? "menu.unlock.screenshot" : "menu.lock.screenshot"), "toggleLockCurrentOverlay",
        &AppDelegate::toggleLockCurrentOverlay, QKeySequence(Qt::MetaModifier | Qt::Key_L), locked ? "lock.open" : "lock", locked);
    add(text("menu.lock.display"), "toggleLockDisplay", &AppDelegate::toggleLockDisplay, keyOf(Shortcut::lockDisplay),
        "desktopcomputer", state && state->lockToDisplay);
    menu->addSeparator();

    // The setting can hide the item only while there is a capture. Without one the item is shown
    // anyway, and the validation disables it because toggleColorPicker needs a capture.
    if (switches.showColorPicker() || !current) {
        QAction* picker = add(text("menu.pick.color"), "toggleColorPicker", &AppDelegate::toggleColorPicker,
                              keyOf(Shortcut::colorPicker), "eyedropper", state && state->isColorPickerMode);
        picker->setToolTip(text("tooltip_right_click_disable"));
    }
    if (switches.showMagnify() || !current) {
        QMenu* levels = nullptr;
        if (state) {
            levels = new QMenu;
            for (int level : {3, 5, 10}) {
                QAction* item = levels->addAction(QString::number(level) + QStringLiteral("x"));
                item->setProperty("selector", QStringLiteral("setMagnification:"));
                // The level travels with a guarded pointer to the capture, which becomes null if
                // the capture is destroyed before the item is chosen.
                const ContextMenuItemData data{QPointer<QObject>(capture), level};
                item->setData(QVariant::fromValue(data));
                // This item has its own connection below, so the menu-wide handler must skip it,
                // as with the eraser.
                item->setProperty("dispatchedByItem", true);
                connect(item, &QAction::triggered, this, [data] { ContextMenuBuilder::perform(QStringLiteral("setMagnification:"), data); });
                // With the loupe active at level 5 only "5x" is checked; with the loupe off none
                // is, whatever level is stored.
                setCheckMark(item, state->isLoupeActive && state->magnificationLevel == double(level));
            }
        }
        QAction* magnify = add(text("tool_magnify"), "toggleLoupe", &AppDelegate::toggleLoupe,
                               QKeySequence(Qt::MetaModifier | Qt::Key_M), "plus.magnifyingglass", state && state->isLoupeActive, levels);
        magnify->setToolTip(text("tooltip_right_click_disable"));
    }
    add(text("menu.show.rulers"), "toggleRuler", &AppDelegate::toggleRuler, keyOf(Shortcut::ruler), "ruler",
        state && state->isRulerActive);
    add(text("menu.grayscale"), "toggleGrayscale", &AppDelegate::toggleGrayscale, keyOf(Shortcut::grayscale),
        "circle.lefthalf.filled", state && state->isGrayscale);
    add(text("menu.ghost.mode"), "toggleGhostMode", &AppDelegate::toggleGhostMode, keyOf(Shortcut::ghostMode), "eye.slash",
        state && state->isGhostMode);
    // QMenu does not show the tooltips of its actions by default, so the two set above would
    // otherwise stay invisible.
    menu->setToolTipsVisible(true);
}

bool AppDelegate::isValidatedByItsTarget(const QAction* item)
{
    return isCarriedByBuilder(item);
}

// Returns whether the item should be enabled and, for toggles, also updates its check mark. Items
// are recognised by their selector property alone, and one that no branch knows stays enabled.
bool AppDelegate::validateMenuItem(QAction* item)
{
    const QString selector = item->property("selector").toString();
    if (selector == QLatin1String("restoreLastStickyNote"))
        return stickyNoteMenuState().hasHistory;
    if (selector == QLatin1String("restoreLastClosed") || selector == QLatin1String("restoreAllCached"))
        return CacheManager::shared().hasAnyCachedEntries();
    if (captureCommands().contains(selector)) {
        // With no capture registered the mark is cleared as well, so a disabled toggle does not go
        // on showing the state of a capture that has gone.
        if (activeOverlays_.isEmpty()) {
            setCheckMark(item, false);
            return false;
        }
        using Flag = bool (*)(const OverlayWindow&);
        // Maps each toggle to the question it asks of the active capture. Capture commands not
        // listed here, such as selectPenTool, keep the mark they were given when built.
        static const QHash<QString, Flag> checkMarks{
            {"toggleGrayscale", [](const OverlayWindow& o) { return o.isGrayscale(); }},
            {"toggleGhostMode", [](const OverlayWindow& o) { return o.isGhostMode(); }},
            {"toggleRuler", [](const OverlayWindow& o) { return o.isRulerActive(); }},
            {"toggleColorPicker", [](const OverlayWindow& o) { return o.isColorPickerMode; }},
            {"toggleLoupe", [](const OverlayWindow& o) { return o.isLoupeActive(); }},
            {"toggleLockCurrentOverlay", [](const OverlayWindow& o) { return o.isLocked(); }},
            {"toggleLockDisplay", [](const OverlayWindow& o) { return o.lockToDisplay(); }},
        };
        if (const auto flag = checkMarks.constFind(selector); flag != checkMarks.constEnd()) {
            OverlayWindow* current = currentActiveOverlay();
            // Captures may be registered without one being active. The toggle then loses its mark
            // but stays enabled, as the result below depends only on the registration.
            setCheckMark(item, current && (*flag)(*current));
        }
        return true;
    }
    if (stickyFormatCommands().contains(selector)) {
        const StickyNoteMenuState notes = stickyNoteMenuState();
        // Of the formatting commands only the lock shows a mark; the others are just enabled or
        // disabled with the frontmost note.
        if (selector == QLatin1String("stickyNoteToggleLockToDisplay"))
            setCheckMark(item, notes.hasFrontmostNote && notes.frontmostLockedToDisplay);
        return notes.hasFrontmostNote;
    }
    if (selector == QLatin1String("showAllStickyNotes") || selector == QLatin1String("closeAllStickyNotes"))
        return stickyNoteMenuState().hasActiveNotes;
    if (selector == QLatin1String("hideAllStickyNotes"))
        return stickyNoteMenuState().hasVisibleNotes;
    if (selector == QLatin1String("unhideAllStickyNotes"))
        return stickyNoteMenuState().hasHiddenNotes;

    // The standard commands are answered by what they act on.
    static const QHash<QString, QString> editCommands{{"undo:", "undo"}, {"redo:", "redo"}, {"cut:", "cut"},
                                                      {"copy:", "copy"}, {"paste:", "paste"}, {"selectAll:", "selectAll"}};
    if (const auto edit = editCommands.constFind(selector); edit != editCommands.constEnd()) {
        QWidget* target = editTarget();
        if (!target)
            return false;
        // Undo and redo depend on the history of the target. Cut, copy, paste and select all are
        // enabled for any target, whether or not it has a selection.
        if (*edit == QLatin1String("undo") || *edit == QLatin1String("redo"))
            return hasUndoOrRedo(target, *edit == QLatin1String("undo"));
        return true;
    }
    if (selector == QLatin1String("performMiniaturize:") || selector == QLatin1String("performZoom:")) {
        // Captures and panels have no title bar to come back from.
        QWidget* window = keyWindow();
        return window && window->isVisible() && !(window->windowFlags() & Qt::FramelessWindowHint) &&
               window->windowType() != Qt::Tool;
    }
    return true;
}

void AppDelegate::connectToolsMenu(QMenu* menu)
{
    // Connected before installMenuValidation adds its own handler for the same signal. Qt calls
    // slots in the order of connection, so the menu is rebuilt first and the new items are then
    // validated; the other way round, the old items would be validated and the new ones shown
    // unchecked by it.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    // Choices in the submenus lent by the context menu run its commands once
    // the menu has gone, as they do there.
    connect(menu, &QMenu::triggered, this, [](QAction* action) {
        // The delegate's own items already run through the connection made in populateToolsMenu,
        // and so do those marked as dispatched by the item. Only the remaining choices from the
        // builder's submenus go on.
        if (!isCarriedByBuilder(action) || action->property("dispatchedByItem").toBool())
            return;
        // Selector and data are copied out now because the action may be deleted by a rebuild
        // before the timer fires.
        const QString selector = ContextMenuBuilder::selector(action);
        const ContextMenuItemData data = ContextMenuBuilder::itemData(action);
        QTimer::singleShot(0, qApp, [selector, data] { ContextMenuBuilder::perform(selector, data); });
    });
    installMenuValidation(menu);
}

// Validates the items each time the menu opens and enables them again when it closes. To be
// reached, an item needs a selector property by the time the menu is shown.
void AppDelegate::installMenuValidation(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Items with a submenu are passed over, so they stay enabled and keep the mark they were
        // built with. In the Tools menu, pen has a submenu only while there is a capture; without
        // one it is a plain item and is disabled here.
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && !action->menu() && !action->property("selector").toString().isEmpty() &&
                !isCarriedByBuilder(action))
                action->setEnabled(validateMenuItem(action));
    });
    // Qt does not fire the shortcut of a disabled action, so an item left disabled would keep its
    // key dead until the menu was next opened, even after a new capture had made the command
    // possible.
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        // Let the keys through again; each command checks for itself.
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && !action->property("selector").toString().isEmpty())
                action->setEnabled(true);
    });
}
