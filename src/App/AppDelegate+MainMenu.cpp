// The main menu bar of the main window: the application menu, File, Edit,
// View, Tools, Window, Sticky Notes and Help. Every command it sends belongs
// to another concern of the delegate; this file only builds the menus.
#include "App/AppDelegate.h"

#include "Annotation/FontSize.h"
#include "Annotation/ListStyle.h"

#include "Core/AccessLetters.h"
#include "Core/ColorHex.h"
#include "Core/Constants.h"
#include "Core/LanguageManager.h"
#include "Core/StickyNotePalette.h"
#include "Core/SymbolIcons.h"
#include "Platform/KeyMapping.h"
#include "UI/MainWindow.h"
#include "UI/MenuBarKeys.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>

namespace {

using Shortcut = Constants::Shortcut;

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

// The menu items' pictures are our own, so they look alike on every desktop.
QIcon themeIcon(const char* symbol)
{
    return SymbolIcons::icon(QString::fromLatin1(symbol));
}

// The bar's titles with the Alt keys that open their menus, no two alike:
// the title's own letter where its script underlines one, the English
// title's letter in brackets after it in Chinese, Japanese and Hindi, none
// where letters join.
QStringList barTitles()
{
    const char* const keys[] = {"app_name", "menu.file", "menu.edit", "menu.view", "menu.tools",
                                "menu.window", "menu_sticky_notes", "menu.help"};
    QStringList titles;
    QStringList english;
    for (const char* key : keys) {
        titles << LanguageManager::shared().string(QString::fromLatin1(key));
        english << LanguageManager::shared().englishString(QString::fromLatin1(key));
    }
    return AccessLetters::distinct(titles, english);
}

}  // namespace

void AppDelegate::setupMainMenu()
{
    if (!dockWindow_)
        return;
    auto* bar = new QMenuBar();
    const QStringList titles = barTitles();

    // One item: its title, the command it names for validation, the command
    // itself and its key. The key works from any window of the program.
    auto add = [this](QMenu* menu, const QString& title, const char* selector, auto command,
                      const QKeySequence& key = {}, const QIcon& icon = {}) {
        QAction* action = menu->addAction(icon, title);
        action->setProperty("selector", QString::fromLatin1(selector));
        if (!key.isEmpty()) {
            // The menu shows the key in this desktop's names (Super, not Meta).
            action->setText(title + QLatin1Char('\t') + KeyMapping::displayText(key));
            action->setShortcut(key);
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    auto keyOf = [](const Shortcut& shortcut) { return KeyMapping::toKeySequence(shortcut); };
    auto newMenu = [this, bar](const QString& title, bool validated = true) {
        QMenu* menu = bar->addMenu(title);
        menu->setSeparatorsCollapsible(false);
        if (validated)
            installMenuValidation(menu);
        return menu;
    };

    // The application menu.
    QMenu* app = newMenu(titles.at(0));
    add(app, text("menu.about"), "showAboutWindow", &AppDelegate::showAboutWindow, {}, themeIcon("info.circle"));
    QAction* hotkeys = buildGlobalHotkeysMenuItem(app);
    hotkeys->setProperty("selector", QStringLiteral("toggleGlobalHotkeys"));
    app->addAction(hotkeys);
    app->addSeparator();
    add(app, text("menu.settings"), "showPreferences", &AppDelegate::showPreferences, keyOf(Shortcut::preferences),
        themeIcon("gearshape"));
    app->addSeparator();
    // Shown as the original shows it: no services exist here, so it stays disabled.
    QAction* services = app->addAction(text("menu_services"));
    services->setEnabled(false);
    app->addSeparator();
    add(app, text("btn_check_updates"), "checkForUpdates", &AppDelegate::checkForUpdates, {},
        themeIcon("arrow.triangle.2.circlepath"));
    app->addSeparator();
    add(app, text("menu_hide_app_format").arg(text("app_name")), "hide:", &AppDelegate::hideApplication, keyOf(Shortcut::hideApp),
        themeIcon("eye.slash"));
    add(app, text("menu.hide.others"), "hideOtherApplications:", &AppDelegate::hideOtherApplications, keyOf(Shortcut::hideOthers),
        themeIcon("rectangle.stack.badge.minus"));
    add(app, text("menu.show.all"), "unhideAllApplications:", &AppDelegate::unhideAllApplications, {}, themeIcon("rectangle.stack"));
    app->addSeparator();
    add(app, text("menu.quit"), "confirmQuit", &AppDelegate::confirmQuit, keyOf(Shortcut::quit), themeIcon("power"));

    // File.
    QMenu* file = newMenu(titles.at(1));
    add(file, text("menu.new"), "startNewCaptureAction:", &AppDelegate::startNewCaptureAction, keyOf(Shortcut::newCapture));
    QAction* delayed = buildTimerCaptureMenuItem(file);
    file->addAction(delayed);
    installMenuValidation(delayed->menu());
    // The File menu and the Sticky Notes menu share this one item, so its key
    // belongs to a single action.
    QAction* newNote = add(file, text("menu_new_sticky_note"), "startNewStickyNote", &AppDelegate::startNewStickyNote,
                           keyOf(Shortcut::stickyNote));
    add(file, text("menu.save.current"), "saveCurrentOverlay", &AppDelegate::saveCurrentOverlay, keyOf(Shortcut::saveCurrent));
    add(file, text("menu.save.all"), "saveAllScreenshots", &AppDelegate::saveAllScreenshots, keyOf(Shortcut::saveAll));
    file->addSeparator();
    add(file, text("menu.close.current"), "closeCurrentOverlay", &AppDelegate::closeCurrentOverlay, keyOf(Shortcut::closeCurrent));
    add(file, text("menu.close.all"), "closeAllScreenshots", &AppDelegate::closeAllScreenshots, keyOf(Shortcut::closeAll));
    file->addSeparator();
    add(file, text("menu.restore.last"), "restoreLastClosed", &AppDelegate::restoreLastClosed, keyOf(Shortcut::restoreLast));
    add(file, text("menu.restore.all"), "restoreAllCached", &AppDelegate::restoreAllCached, keyOf(Shortcut::restoreAll));
    file->addSeparator();
    add(file, text("menu.clear.cached"), "confirmClearCache", &AppDelegate::confirmClearCache, keyOf(Shortcut::clearCached));

    // Edit: on the text field that has the keyboard.
    QMenu* edit = newMenu(titles.at(2));
    // Text fields and the text selection of a capture take these keys
    // themselves, so here they belong to the main window alone.
    auto addEdit = [&](const char* key, const char* selector, const char* command, const QKeySequence& sequence) {
        QAction* action = add(edit, text(key), selector, [this, command] { performEditCommand(command); }, sequence);
        action->setShortcutContext(Qt::WindowShortcut);
    };
    addEdit("menu.undo", "undo:", "undo", keyOf(Shortcut::undo));
    addEdit("menu.redo", "redo:", "redo", keyOf(Shortcut::redo));
    edit->addSeparator();
    addEdit("menu.cut", "cut:", "cut", keyOf(Shortcut::cut));
    addEdit("menu.copy", "copy:", "copy", keyOf(Shortcut::copy));
    addEdit("menu.paste", "paste:", "paste", keyOf(Shortcut::paste));
    addEdit("menu.select.all", "selectAll:", "selectAll", QKeySequence(Qt::ControlModifier | Qt::Key_A));

    // View.
    QMenu* view = newMenu(titles.at(3));
    add(view, text("menu.find.pelloquins"), "findPelloquins", &AppDelegate::findPelloquins, keyOf(Shortcut::findPelloquins));
    view->addSeparator();
    add(view, text("menu.hide.all"), "hideAllScreenshots", &AppDelegate::hideAllScreenshots, keyOf(Shortcut::hideAll));
    add(view, text("menu.unhide"), "unhideAllScreenshots", &AppDelegate::unhideAllScreenshots, keyOf(Shortcut::unhideAll));

    // Tools: filled afresh each time it opens.
    QMenu* tools = newMenu(titles.at(4), false);
    toolsMenu = tools;
    connectToolsMenu(tools);  // rebuilt first, then validated, at each opening
    populateToolsMenu(tools);

    // Window.
    QMenu* window = newMenu(titles.at(5));
    add(window, text("menu.minimize"), "performMiniaturize:", &AppDelegate::minimizeKeyWindow,
        QKeySequence(Qt::ControlModifier | Qt::Key_M));
    add(window, text("menu.zoom"), "performZoom:", &AppDelegate::zoomKeyWindow);
    window->addSeparator();
    add(window, text("menu.bring.all.front"), "arrangeInFront:", &AppDelegate::arrangeInFront);
    window->addSeparator();
    add(window, text("menu.group.all"), "groupAllScreenshots", &AppDelegate::groupAllScreenshots);
    add(window, text("menu.ungroup.all"), "ungroupAllScreenshots", &AppDelegate::ungroupAllScreenshots);

    // Sticky Notes.
    QMenu* notes = newMenu(titles.at(6));
    notes->addAction(newNote);
    notes->addSeparator();
    auto addSubmenu = [&](const char* key) {
        QMenu* submenu = notes->addMenu(text(key));
        installMenuValidation(submenu);
        return submenu;
    };
    QMenu* format = addSubmenu("menu.text.format");
    add(format, text("format_bold"), "stickyNoteBold", &AppDelegate::stickyNoteBold);
    add(format, text("format_underline"), "stickyNoteUnderline", &AppDelegate::stickyNoteUnderline);
    add(format, text("format_strikethrough"), "stickyNoteStrikethrough", &AppDelegate::stickyNoteStrikethrough);
    // Items that carry their value hand themselves to the command.
    auto addValued = [&](QMenu* menu, const QString& title, const char* selector, void (AppDelegate::*command)(const QVariant&),
                         const QVariant& value, const QIcon& icon = {}) {
        QAction* action = menu->addAction(icon, title);
        action->setProperty("selector", QString::fromLatin1(selector));
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, action, command] { (this->*command)(action->data()); });
    };
    QMenu* fontSize = addSubmenu("menu.font.size");
    addValued(fontSize, text("sticky_font_small"), "stickyNoteSetFontSize:", &AppDelegate::stickyNoteSetFontSize, QVariant::fromValue(FontSize::small));
    addValued(fontSize, text("sticky_font_normal"), "stickyNoteSetFontSize:", &AppDelegate::stickyNoteSetFontSize, QVariant::fromValue(FontSize::normal));
    addValued(fontSize, text("sticky_font_large"), "stickyNoteSetFontSize:", &AppDelegate::stickyNoteSetFontSize, QVariant::fromValue(FontSize::large));
    QMenu* listStyle = addSubmenu("menu.list.style");
    addValued(listStyle, text("list_none"), "stickyNoteSetListStyle:", &AppDelegate::stickyNoteSetListStyle, QVariant::fromValue(ListStyle::none));
    addValued(listStyle, text("list_bullet"), "stickyNoteSetListStyle:", &AppDelegate::stickyNoteSetListStyle, QVariant::fromValue(ListStyle::bullet));
    addValued(listStyle, text("list_numbered"), "stickyNoteSetListStyle:", &AppDelegate::stickyNoteSetListStyle, QVariant::fromValue(ListStyle::numbered));
    QMenu* colors = addSubmenu("menu.sticky.color");
    for (const PaletteColor& color : StickyNotePalette::menu())
        addValued(colors, color.displayName(), "stickyNoteSetColor:", &AppDelegate::stickyNoteSetColor, QVariant(color.hex()),
                  SymbolIcons::colorSwatch(color.hex()));
    notes->addSeparator();
    add(notes, text("menu.lock.display"), "stickyNoteToggleLockToDisplay", &AppDelegate::stickyNoteToggleLockToDisplay);
    notes->addSeparator();
    add(notes, text("menu_show_all_sticky_notes"), "showAllStickyNotes", &AppDelegate::showAllStickyNotes);
    add(notes, localizedString(QStringLiteral("menu_hide_all_sticky_notes"), QStringLiteral("Hide All Sticky Notes")),
        "hideAllStickyNotes", &AppDelegate::hideAllStickyNotes);
    add(notes, localizedString(QStringLiteral("menu_unhide_all_sticky_notes"), QStringLiteral("Unhide All Sticky Notes")),
        "unhideAllStickyNotes", &AppDelegate::unhideAllStickyNotes);
    add(notes, text("menu_close_all_sticky_notes"), "closeAllStickyNotes", &AppDelegate::closeAllStickyNotes);
    notes->addSeparator();
    add(notes, text("menu.restore.sticky"), "restoreLastStickyNote", &AppDelegate::restoreLastStickyNote);

    // Help.
    QMenu* help = newMenu(titles.at(7));
    add(help, text("menu.help.title"), "showHelp", &AppDelegate::showHelp, QKeySequence(Qt::ControlModifier | Qt::Key_Question));
    add(help, text("btn_check_updates"), "checkForUpdates", &AppDelegate::checkForUpdates);
    help->addSeparator();
    add(help, text("btn_privacy"), "openPrivacyPolicy", &AppDelegate::openPrivacyPolicy);
    add(help, text("btn_terms"), "openTermsOfUse", &AppDelegate::openTermsOfUse);

    // The bar's keys work in every window of the program, not only in the
    // main window that carries it; an item that validation would disable
    // leaves its key to the window in front.
    // The bar and its menus read in the direction of the language their
    // titles are in. They are relabelled when next built (a restart, the
    // Dock switch), not at a change of language; mirrored, English would
    // read "…Settings". The Tools menu is filled afresh at each opening, in
    // the language of the moment, so it follows the program's direction.
    const Qt::LayoutDirection direction = LanguageManager::shared().layoutDirection();
    bar->setLayoutDirection(direction);
    for (QMenu* menu : bar->findChildren<QMenu*>())
        if (menu != tools)
            menu->setLayoutDirection(direction);

    new MenuBarKeys(bar, [this](QAction* item) {
        return item->property("selector").toString().isEmpty() || isValidatedByItsTarget(item) ||
               validateMenuItem(item);
    });
    dockWindow_->installMenuBar(bar);
}
