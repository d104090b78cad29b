/*
 * Builds a capture's context menu from a snapshot of its state, the user's menu settings and the
 * shared tool settings. Every item passes through addItem, which stores a selector string and a
 * data packet on the QAction; perform later reads both back and runs the matching command, so
 * nothing here acts on the capture. Check marks are worked out once, while building, and do not
 * follow later changes. Submenus start without a parent and are then given to the main menu, which
 * owns them from there on.
 */
#include "UI/ContextMenuBuilder.h"

#include "Annotation/CodableColor.h"
#include "Annotation/ToolManager.h"
#include "Core/Constants.h"
#include "Core/LanguageManager.h"
#include "Core/Theme.h"
#include "Core/SymbolIcons.h"
#include "Platform/KeyMapping.h"
#include "Platform/RunningApplications.h"
#include "UI/ContextMenuSettings.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

using Constants::Modifier;
using Constants::Shortcut;


// What an item looks like and which command it names; the capture and any value travel separately,
// in ContextMenuItemData.
struct ItemSpec {
    QString title;
    QString symbol;
    QString symbolDescription;
    std::optional<Shortcut> shortcut;
    QString selector;  // empty: no action
    bool checked = false;
};

// The C++ type of the value is part of the contract with the command: "setPenSize:" looks for an
// int and "setOpacity:" for a double, so passing 1 where 1.0 is meant would make the command
// ignore the item. The capture is held through a QPointer, which turns null if it is destroyed
// while the menu is open.
ContextMenuItemData dataFor(QObject* overlay, ContextMenuItemData::Value value = {})
{
    return ContextMenuItemData{QPointer<QObject>(overlay), std::move(value)};
}

QAction* addItem(QMenu* menu, const ItemSpec& spec, const ContextMenuItemData& data)
{
    auto* action = menu->addAction(spec.title);
    if (!spec.symbol.isEmpty()) {
        // Set even when no picture is found below, so the symbol's name can still be read from the
        // action.
        action->setProperty("symbol", spec.symbol);
        action->setProperty("symbolDescription", spec.symbolDescription);
        // Our own pictures; a checked item's carries its check, since the
        // menu draws the picture where the check box would be.
        const QIcon icon = SymbolIcons::checkable(spec.symbol, spec.checked);
        // Without a picture the item keeps its title alone.
        if (!icon.isNull())
            action->setIcon(icon);
    }
    if (spec.shortcut) {
        action->setShortcut(KeyMapping::toKeySequence(*spec.shortcut));
        // Shown in the menu; the capture's own key handling acts on the keys.
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    // Only a set state shows a mark; an unchecked checkable item would draw an
    // empty box on this desktop.
    action->setCheckable(spec.checked);
    // Comes after setCheckable, because Qt shows a check only on a checkable action.
    action->setChecked(spec.checked);
    // Without a selector the data is left out too; such an item is a submenu heading or a notice,
    // and performing it does nothing.
    if (!spec.selector.isEmpty()) {
        action->setProperty("selector", spec.selector);
        action->setData(QVariant::fromValue(data));
    }
    return action;
}

// A plain submenu entry: no key, no image.
QAction* addEntry(QMenu* menu, const QString& title, const QString& selector, const ContextMenuItemData& data,
                  bool checked)
{
    return addItem(menu, ItemSpec{title, {}, {}, std::nullopt, selector, checked}, data);
}

// Hangs an existing submenu under a new item of the parent menu and hands its ownership over. The
// heading gets empty data, so a heading that must also run a command cannot be made this way.
QMenu* addSubmenu(QMenu* parent, QMenu* submenu, const ItemSpec& spec)
{
    QAction* action = addItem(parent, spec, {});
    // Setting a parent without flags would strip the popup window type and embed the submenu as a
    // plain child widget, so its present flags are passed along.
    submenu->setParent(parent, submenu->windowFlags());
    submenu->setTitle(spec.title);
    submenu->setSeparatorsCollapsible(false);
    action->setMenu(submenu);
    return submenu;
}

// The menu returned has no owner; the caller must wrap it or give it a parent.
QMenu* newMenu()
{
    auto* menu = new QMenu;
    // Qt would otherwise hide a leading separator and merge neighbouring ones. The pen and
    // highlighter menus begin with one, and the main menu has two in a row.
    menu->setSeparatorsCollapsible(false);
    return menu;
}

bool sameHex(const CodableColor& color, const QString& hex)
{
    // Compared as text without regard to letter case, so "#ff0000" and "#FF0000" count as the same
    // colour.
    return color.hexString().toUpper() == hex.toUpper();
}

// Holds a reference to the hex string, so an entry is good only while that string lives; addColors
// copies the text into each item before it returns.
struct ColorEntry {
    const char* key;
    const QString& hex;
};

void addColors(QMenu* menu, QObject* overlay, LanguageManager& language, std::initializer_list<ColorEntry> colors,
               const QString& selector, bool toolActive, const CodableColor& current)
{
    // A colour is marked only while its tool is in use. With the pen set to red but another tool
    // active, red stays unmarked, and choosing it turns the pen on instead of off.
    for (const ColorEntry& c : colors)
        addEntry(menu, language.string(c.key), selector, dataFor(overlay, c.hex), toolActive && sameHex(current, c.hex));
}

// "50%", "150%": the menus' fixed titles, alike in every language (the
// factor times 100, cut to a whole number).
QString percentTitle(double factor)
{
    // The tiny addition guards the cut: 0.29 * 100 comes out as 28.999999999999996 in binary and
    // would otherwise read "28%".
    return QString::number(int(factor * 100 + 1e-9)) + QLatin1Char('%');
}

}  // namespace

// Fills each source left null with its shared instance and keeps those the caller supplied.
// Running it twice changes nothing, so the submenu builders can call it themselves and work both
// alone and from buildMenu.
ContextMenuBuilder::Sources ContextMenuBuilder::resolved(Sources sources)
{
    if (!sources.settings)
        sources.settings = &ContextMenuSettings::shared();
    if (!sources.language)
        sources.language = &LanguageManager::shared();
    if (!sources.applications)
        sources.applications = &RunningApplications::shared();
    return sources;
}

QString ContextMenuBuilder::selector(const QAction* action)
{
    return action ? action->property("selector").toString() : QString();
}

ContextMenuItemData ContextMenuBuilder::itemData(const QAction* action)
{
    // A null action or one without our data gives an empty packet; its capture is null, which the
    // commands treat as nothing to do.
    if (!action || !action->data().canConvert<ContextMenuItemData>())
        return {};
    return action->data().value<ContextMenuItemData>();
}

// Puts the menu together in its fixed order: tools, view and locking, the optional aids, output,
// then hiding and closing. The unique_ptr returned owns all submenus, so deleting it frees the
// whole tree.
std::unique_ptr<QMenu> ContextMenuBuilder::buildMenu(QObject* overlay, const ContextMenuState& state, Sources sources)
{
    sources = resolved(sources);
    LanguageManager& language = *sources.language;
    ContextMenuSettings& settings = *sources.settings;
    auto menu = std::unique_ptr<QMenu>(newMenu());
    const auto tool = state.currentTool;
    // currentTool is optional, and an empty one equals no ToolType, so no tool is marked when none
    // is chosen.
    const auto is = [&](ToolType t) { return tool == t; };
    // Carries the capture and no value, which is what the commands that go through captureAlone
    // insist on.
    const ContextMenuItemData self = dataFor(overlay);
    const auto text = [&](const char* key) { return language.string(key); };

    // The tool headings have no selector of their own: they only open their submenu, and the tool
    // is turned on by picking a colour or size inside it.
    addSubmenu(menu.get(), buildPenSubmenu(overlay, state, sources),
               {text("tool_pen"), "pencil", "Pen", Shortcut::pen, {}, is(ToolType::pen)});
    addSubmenu(menu.get(), buildHighlighterSubmenu(overlay, state, sources),
               {text("tool_highlighter"), "highlighter", "Highlighter", Shortcut::highlighter, {},
                is(ToolType::highlighter)});
    // The eraser has no submenu, so this item toggles the tool directly; its selector does the
    // same as "selectEraser:".
    addItem(menu.get(), {text("tool_eraser"), "eraser", "Eraser", Shortcut::eraser, "calculateEraserAction:",
                         is(ToolType::eraser)}, self);
    addSubmenu(menu.get(), buildTextSubmenu(overlay, state, sources),
               {text("tool_text"), "textformat", "Text", Shortcut::text, {}, is(ToolType::text)});
    addItem(menu.get(), {text("menu.ocr"), "text.viewfinder", "OCR",
                         Shortcut{"t", Modifier::control | Modifier::shift}, "selectText:", false}, self);
    addSubmenu(menu.get(), buildBlurSubmenu(overlay, state, sources),
               {text("tool_blur"), "drop.fill", "Blur", Shortcut::blur, {}, is(ToolType::blur)});
    addItem(menu.get(), {text("tool_crop"), "crop", "Crop", Shortcut::crop, "cropScreenshot:", false}, self);
    // Moving is what remains when nothing else claims the pointer, so an open colour picker or
    // loupe removes the mark just as a chosen tool does.
    const bool moving = !state.isColorPickerMode && !state.isLoupeActive && !tool.has_value();
    addItem(menu.get(), {text("tool_move"), "arrow.up.and.down.and.arrow.left.and.right", "Move", Shortcut::move,
                         "selectNoTool:", moving}, self);
    menu->addSeparator();

    // The heading is marked when the zoom is more than 0.01 from 1.0: 1.5 gets the mark, 1.005
    // does not.
    addSubmenu(menu.get(), buildZoomSubmenu(overlay, state, sources),
               {text("menu.zoom"), "magnifyingglass", "Zoom", std::nullopt, {}, std::abs(state.zoom - 1.0) > 0.01});
    addSubmenu(menu.get(), buildOpacitySubmenu(overlay, sources),
               {text("menu.opacity"), "circle.lefthalf.filled", "Opacity", std::nullopt, {}, false});
    // Title and picture name what a click will do, while the mark shows the present state: a
    // locked capture reads as unlock, with an open lock and a check.
    addItem(menu.get(), {text(state.isLocked ? "menu.unlock.screenshot" : "menu.lock.screenshot"),
                         state.isLocked ? "lock.open" : "lock", "Lock", Shortcut{"l", Modifier::control},
                         "toggleLockScreenshot:", state.isLocked}, self);
    addItem(menu.get(), {text("menu.lock.display"), "display", "Lock to Display", Shortcut::lockDisplay,
                         "toggleLockToDisplay:", state.lockToDisplay}, self);
    menu->addSeparator();

    // From here to the next separator an item appears only if its setting is on; the rest of the
    // menu is fixed.
    if (settings.showColorPicker()) {
        QAction* item = addItem(menu.get(), {text("menu.pick.color"), "eyedropper", "Color Picker",
                                             Shortcut::colorPicker, "toggleColorPicker:", state.isColorPickerMode},
                                self);
        item->setToolTip(text("tooltip_right_click_disable"));
    }
    if (settings.showMagnify()) {
        QMenu* levels = newMenu();
        // The levels stay ints because "setMagnification:" reads an int. One is marked only while
        // the loupe is open, although the level itself is kept in the state.
        for (int level : {3, 5, 10}) {
            QAction* entry = addEntry(levels, QString::number(level) + "x", "setMagnification:",
                                      dataFor(overlay, level),
                                      state.isLoupeActive && state.magnificationLevel == double(level));
            entry->setProperty("target", "overlay");
        }
        // The item both opens the levels and, chosen itself, toggles the loupe.
        QAction* item = addItem(menu.get(), {text("tool_magnify"), "plus.magnifyingglass", "Magnify",
                                             Shortcut{"m", Modifier::control}, "toggleLoupe:", state.isLoupeActive},
                                self);
        // Attached by hand and not through addSubmenu, whose empty data would leave "toggleLoupe:"
        // without a capture. The flags are passed for the same reason as there.
        levels->setParent(menu.get(), levels->windowFlags());
        levels->setTitle(item->text());
        item->setMenu(levels);
        item->setToolTip(text("tooltip_right_click_disable"));
    }
    if (settings.showRulers())
        addItem(menu.get(), {text("menu.show.rulers"), "ruler", "Rulers", Shortcut::ruler, "toggleRuler:",
                             state.isRulerActive}, self);
    if (settings.showFilters())
        addItem(menu.get(), {text("menu.grayscale"), "camera.filters", "Grayscale", Shortcut::grayscale,
                             "toggleGrayscale:", state.isGrayscale}, self);
    if (settings.showGhostMode())
        addItem(menu.get(), {text("menu.ghost.mode"), "hand.point.up.braille", "Ghost Mode", Shortcut::ghostMode,
                             "toggleGhostMode:", state.isGhostMode}, self);
    // Offered only while smart restore is on; the heading is marked as soon as one application is
    // pinned.
    if (state.smartRestoreEnabled)
        addSubmenu(menu.get(), buildPinSubmenu(overlay, state, sources),
                   {text("menu.pin.to.app"), "pin", "Pin to App", std::nullopt, {}, !state.pinnedApps.isEmpty()});
    menu->addSeparator();

    addItem(menu.get(), {text("save"), "square.and.arrow.down", "Save", Shortcut::saveCurrent, "saveScreenshot:",
                         false}, self);
    addItem(menu.get(), {text("menu.copy.image"), "doc.on.clipboard", "Copy", Shortcut::copyImage, "copyImage:",
                         false}, self);
    addItem(menu.get(), {text("menu.share"), "square.and.arrow.up", "Share", std::nullopt, "shareScreenshot:", false},
            self);
    menu->addSeparator();
    // The second separator is kept, as collapsing is off, and sets hiding and closing further
    // apart from the items above.
    menu->addSeparator();
    addItem(menu.get(), {text("menu.hide"), "eye.slash", "Hide", Shortcut::hideCurrent, "hideScreenshot:", false},
            self);
    addItem(menu.get(), {text("menu.close"), "xmark", "Close", Shortcut::closeCurrent, "closeScreenshot:", false},
            self);
    return menu;
}

// Colours first, then sizes. The returned menu belongs to the caller until it gets a parent.
QMenu* ContextMenuBuilder::buildPenSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources)
{
    sources = resolved(sources);
    LanguageManager& language = *sources.language;
    const ToolManager& tools = ToolManager::shared();
    const bool active = state.currentTool == ToolType::pen;
    using C = Theme::Colors;
    QMenu* menu = newMenu();
    menu->addSeparator();
    addColors(menu, overlay, language,
              {{"color_black", C::black}, {"color_white", C::white}, {"color_red", C::red}, {"color_blue", C::blue},
               {"color_green", C::green}, {"color_orange", C::orange}},
              "setPenColor:", active, tools.penColor());
    menu->addSeparator();
    const char* keys[] = {"size_thin", "size_medium", "size_thick"};
    // The item carries the position 0 to 2 and not the width, since "setPenSize:" expects an index
    // into Constants::penSizes. The mark compares the widths exactly, as that command does when it
    // decides whether to turn the pen off.
    for (int i = 0; i < 3; ++i)
        addEntry(menu, language.string(keys[i]), "setPenSize:", dataFor(overlay, i),
                 active && tools.penSize() == Constants::penSizes[size_t(i)]);
    return menu;
}

QMenu* ContextMenuBuilder::buildHighlighterSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources)
{
    sources = resolved(sources);
    LanguageManager& language = *sources.language;
    const ToolManager& tools = ToolManager::shared();
    const bool active = state.currentTool == ToolType::highlighter;
    using C = Theme::Colors;
    QMenu* menu = newMenu();
    menu->addSeparator();
    addColors(menu, overlay, language,
              {{"color_yellow", C::yellow}, {"color_green", C::green}, {"color_pink", C::pink},
               {"color_cyan", C::cyan}, {"color_orange", C::orange}},
              "setHighlighterColor:", active, tools.highlighterColor());
    menu->addSeparator();
    const char* keys[] = {"size_small", "size_normal", "size_large"};
    // Also an index, but matched within 0.1. "setHighlighterSize:" uses the same tolerance, so the
    // entry shown as marked is the one that turns the tool off; change both together.
    for (int i = 0; i < 3; ++i)
        addEntry(menu, language.string(keys[i]), "setHighlighterSize:", dataFor(overlay, i),
                 active && std::abs(tools.highlighterSize() - Constants::highlighterSizes[size_t(i)]) < 0.1);
    return menu;
}

QMenu* ContextMenuBuilder::buildTextSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources)
{
    sources = resolved(sources);
    LanguageManager& language = *sources.language;
    const ToolManager& tools = ToolManager::shared();
    const bool active = state.currentTool == ToolType::text;
    using C = Theme::Colors;
    QMenu* menu = newMenu();
    addColors(menu, overlay, language,
              {{"color_black", C::black}, {"color_white", C::white}, {"color_red", C::red}, {"color_blue", C::blue},
               {"color_green", C::green}, {"color_orange", C::orange}},
              "setTextColor:", active, tools.textColor());
    menu->addSeparator();
    // Unlike the pen's, these entries carry the size itself. The pair's type makes 11 a double,
    // which "setTextSize:" requires.
    const std::pair<const char*, double> sizes[] = {{"size_small", 11}, {"size_normal", 15}, {"size_large", 19}};
    for (const auto& [key, size] : sizes)
        addEntry(menu, language.string(key), "setTextSize:", dataFor(overlay, size),
                 active && tools.textSize() == size);
    return menu;
}

QMenu* ContextMenuBuilder::buildBlurSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources)
{
    sources = resolved(sources);
    const bool active = state.currentTool == ToolType::blur;
    const double current = ToolManager::shared().blurOpacity();
    QMenu* menu = newMenu();
    // Each entry sets a blur radius and an opacity together: "50%" stores radius 15 and level 0.5.
    // Title and mark depend on the level alone.
    const std::pair<double, double> levels[] = {{8, 0.25}, {15, 0.5}, {22, 0.75}, {30, 1.0}};
    for (const auto& [radius, level] : levels)
        addEntry(menu, percentTitle(level), "setBlurLevel:", dataFor(overlay, ContextMenuItemData::BlurLevel{radius, level}),
                 active && std::abs(current - level) < 0.01);
    return menu;
}

QMenu* ContextMenuBuilder::buildZoomSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources)
{
    sources = resolved(sources);
    QMenu* menu = newMenu();
    for (double factor : Constants::zoomLevels) {
        // Only the factor 1.0 gets the translated addition, giving "100%" followed by the words
        // for actual size in brackets.
        const QString title = factor == 1.0
            ? percentTitle(factor) + " (" + sources.language->string("zoom_actual_size") + ")"
            : percentTitle(factor);
        // The match is exact, so a zoom between two levels leaves every entry unmarked even though
        // the heading may carry a mark.
        addEntry(menu, title, "setZoom:", dataFor(overlay, factor), factor == state.zoom);
    }
    return menu;
}

QMenu* ContextMenuBuilder::buildOpacitySubmenu(QObject* overlay, Sources sources)
{
    sources = resolved(sources);
    QMenu* menu = newMenu();
    // Written as doubles for "setOpacity:", and never marked, whatever opacity the capture has.
    for (double opacity : {1.0, 0.8, 0.6, 0.4, 0.2})
        addEntry(menu, percentTitle(opacity), "setOpacity:", dataFor(overlay, opacity), false);
    return menu;
}

QMenu* ContextMenuBuilder::buildPinSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources)
{
    sources = resolved(sources);
    LanguageManager& language = *sources.language;
    std::vector<RunningApplication> apps = sources.applications->runningApplications();
    const std::optional<QString> own = sources.applications->ownBundleIdentifier();
    // Drops applications that are not regular and this program itself. Both identifiers are
    // optional, and two empty ones compare equal, so if our own is unknown the applications
    // without an identifier go as well.
    std::erase_if(apps, [&](const RunningApplication& app) { return !app.isRegular || app.bundleIdentifier == own; });
    // Plain code-point order, as names are compared everywhere else here.
    std::stable_sort(apps.begin(), apps.end(), [](const RunningApplication& a, const RunningApplication& b) {
        // A missing name sorts as an empty one; those entries are skipped in the loop below. The
        // stable sort keeps applications of the same name in the order they were reported.
        return a.localizedName.value_or(QString()) < b.localizedName.value_or(QString());
    });

    QMenu* menu = newMenu();
    for (const RunningApplication& app : apps) {
        // The name is needed for the title and the identifier for the pin, so an application
        // lacking either cannot be offered.
        if (!app.localizedName || !app.bundleIdentifier)
            continue;
        QAction* entry = addEntry(menu, *app.localizedName, "togglePin:", dataFor(overlay, *app.bundleIdentifier),
                                  state.pinnedApps.contains(*app.bundleIdentifier));
        if (!app.icon.isNull())
            entry->setIcon(QIcon(app.icon.pixmap(16, 16)));
    }
    if (apps.empty()) {
        // A disabled line stands in for the list, with neither selector nor data, so it can never
        // start a command.
        QAction* none = addEntry(menu, language.string("menu_no_running_apps"), {}, {}, false);
        none->setEnabled(false);
    }
    // Pins can name applications that are not running and so have no entry above; this item clears
    // those too.
    if (!state.pinnedApps.isEmpty()) {
        menu->addSeparator();
        addItem(menu, {language.string("menu_unpin_from_all"), "pin.slash", "Unpin from All", std::nullopt,
                       "unpinFromAll:", false}, dataFor(overlay));
    }
    return menu;
}
