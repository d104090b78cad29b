// The main window and its menu bar, the Tools menu, menu validation, and
// hiding, finding and stacking captures, driven through the delegate.
#include "App/AppDelegate.h"

#include "Annotation/ToolManager.h"
#include "Core/AccessLetters.h"
#include "Core/AppSettings.h"
#include "Core/Constants.h"
#include "Core/ToolPalette.h"
#include "Core/LanguageManager.h"
#include "Overlay/NeonFeedbackLayer.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"
#include "UI/ContextMenuSettings.h"
#include "UI/MainWindow.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QMenu>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QString plain(QString title)
{
    return title.remove(QLatin1Char('&'));
}

// An item's title without the key the menu shows after a tab.
QString titleOf(const QAction* action)
{
    return action->text().section(QLatin1Char('\t'), 0, 0);
}

QString tr(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppSettings& settings = AppSettings::shared();
        settings.setAutoCopyEnabled(false);
        settings.setAutoSaveEnabled(false);
        settings.setPlaySoundsEnabled(false);
        settings.setShowInDock(false);
        ContextMenuSettings::shared().setShowColorPicker(true);
        ContextMenuSettings::shared().setShowMagnify(true);
        delegate = std::make_unique<AppDelegate>();
        delegate->isOnboardingComplete = true;
    }

    void TearDown() override
    {
        for (OverlayWindow* overlay : delegate->registeredOverlays())
            delete overlay;
        delegate.reset();
    }

    // Turns the switch on and waits for the window and its menu bar.
    QMenuBar* showMainWindow()
    {
        delegate->toggleShowInDock();
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return delegate->mainWindow() && delegate->mainWindow()->menuBar(); }));
        return delegate->mainWindow() ? delegate->mainWindow()->menuBar() : nullptr;
    }

    QMenu* topMenu(int index) { return delegate->mainWindow()->menuBar()->actions().at(index)->menu(); }

    OverlayWindow* pin(const GlobalRect& rect, int seed = 1)
    {
        const DisplayID display = Desktop::shared().primaryScreen()->displayID;
        const int before = delegate->registeredOverlays().size();
        delegate->handleCaptureComplete(TestEnvironment::patternImage(int(rect.width), int(rect.height), seed), rect, display);
        EXPECT_EQ(delegate->registeredOverlays().size(), before + 1);
        for (OverlayWindow* overlay : delegate->registeredOverlays())
            if (!known_.contains(overlay)) {
                known_.insert(overlay);
                return overlay;
            }
        return nullptr;
    }

    // Opens and closes a menu as the user does, and reports its items as
    // validation left them while it was open.
    struct Row {
        QString selector;
        bool enabled;
        bool checked;
        bool hasSubmenu;
    };
    static QList<Row> openedRows(QMenu* menu)
    {
        emit menu->aboutToShow();
        QList<Row> rows;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                rows.append({action->property("selector").toString(), action->isEnabled(), action->isChecked(), action->menu() != nullptr});
        emit menu->aboutToHide();
        return rows;
    }

    std::unique_ptr<AppDelegate> delegate;

private:
    QSet<OverlayWindow*> known_;
};

bool originIs(OverlayWindow* overlay, GlobalPoint expected)
{
    const GlobalPoint at = overlay->frame().origin();
    return std::abs(at.x - expected.x) < 0.5 && std::abs(at.y - expected.y) < 0.5;
}

}  // namespace

TEST_F(MainMenuTest, TheSwitchAddsAndRemovesTheMainWindowWithEightMenus)
{
    EXPECT_EQ(delegate->mainWindow(), nullptr);
    QMenuBar* bar = showMainWindow();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(AppSettings::shared().showInDock());
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << plain(action->text());
    EXPECT_EQ(titles, (QStringList{"Pelloquin", tr("menu.file"), tr("menu.edit"), tr("menu.view"), tr("menu.tools"),
                                   tr("menu.window"), tr("menu_sticky_notes"), tr("menu.help")}));
    // The window is no empty box: it fits its menu bar and names the capture key.
    MainWindow* window = delegate->mainWindow();
    EXPECT_GE(window->width(), bar->sizeHint().width());
    const QLabel* shortcut = window->findChild<QLabel*>(QStringLiteral("shortcutText"));
    ASSERT_NE(shortcut, nullptr);
    EXPECT_TRUE(shortcut->text().contains(tr("menu.new"))) << shortcut->text().toStdString();
    EXPECT_TRUE(shortcut->text().endsWith("Super+N")) << shortcut->text().toStdString();
    EXPECT_EQ(topMenu(4)->actions().size(), 17);  // the Tools menu is filled at once: 15 items, 2 separators

    delegate->toggleShowInDock();
    EXPECT_FALSE(AppSettings::shared().showInDock());
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return delegate->mainWindow() == nullptr; }));
    EXPECT_EQ(delegate->toolsMenu, nullptr);
}

TEST_F(MainMenuTest, MenusReadAsTheyShould)
{
    showMainWindow();
    QMenu* app = topMenu(0);
    QStringList texts;
    for (QAction* action : app->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : titleOf(action));
    EXPECT_EQ(texts, (QStringList{tr("menu.about"), tr("menu.enable.hotkeys"), "-", tr("menu.settings"), "-", tr("menu_services"), "-",
                                  tr("btn_check_updates"), "-", "Hide Pelloquin", tr("menu.hide.others"), tr("menu.show.all"), "-", tr("menu.quit")}));
    // Keys read as this desktop names them.
    EXPECT_EQ(app->actions().last()->text().section('\t', 1), "Super+Shift+Q");
    QAction* services = app->actions().at(5);
    EXPECT_FALSE(services->isEnabled());
    EXPECT_EQ(services->menu(), nullptr);

    // One new-note item in two menus: one action, so its key is never ambiguous.
    QMenu* notes = topMenu(6);
    EXPECT_EQ(topMenu(1)->actions().at(2), notes->actions().at(0));
    // The colour submenu: the palette's hex values in order, each with a swatch.
    QMenu* colours = notes->actions().at(5)->menu();
    ASSERT_NE(colours, nullptr);
    QStringList hexes;
    for (QAction* action : colours->actions()) {
        hexes << action->data().toString();
        EXPECT_FALSE(action->icon().pixmap(16, 16).isNull());
    }
    EXPECT_EQ(hexes, (QStringList{"#FFEB3B", "#FF4081", "#00E5FF", "#76FF03", "#FFFFFF"}));
}

// The menu titles in every language: an access letter never splits a letter
// group or a joined word, Chinese, Japanese and Hindi titles take the English
// letter in brackets, Arabic titles none; sentences that name the program
// keep their language's word order.
TEST_F(MainMenuTest, MenuTitlesKeepEveryScriptWhole)
{
    const QString chosen = AppSettings::shared().appLanguage();
    const struct {
        const char* code;
        QString file;
        QString hide;
    } languages[] = {
        {"en", "&File", "Hide Pelloquin"},
        {"de", "&Ablage", "Pelloquin ausblenden"},
        {"ru", "&Файл", "Скрыть Pelloquin"},
        {"zh-Hans", "文件(&F)", "隐藏 Pelloquin"},
        {"ja", "ファイル(&F)", "Pelloquin を非表示"},
        {"hi", "फ़ाइल (&F)", "Pelloquin छिपाएँ"},
        {"ar", "ملف", "إخفاء Pelloquin"},
    };
    ASSERT_NE(showMainWindow(), nullptr);
    for (const auto& language : languages) {
        LanguageManager::shared().setLanguage(language.code);
        delegate->setupMainMenu();
        QMenuBar* bar = delegate->mainWindow()->menuBar();
        for (QAction* title : bar->actions())
            EXPECT_EQ(AccessLetters::misplacement(title->text()), QString())
                << language.code << " " << title->text().toStdString();
        EXPECT_EQ(bar->actions().at(1)->text(), language.file) << language.code;
        EXPECT_EQ(titleOf(topMenu(0)->actions().at(9)), language.hide) << language.code;
    }
    LanguageManager::shared().setLanguage(chosen);
}

// Alt with a letter opens one menu, and a letter in an open menu picks one
// item, in every language: no two titles of the bar, nor two items of a
// menu, share an access letter, and every bar title has one except where the
// script's letters join (Arabic).
TEST_F(MainMenuTest, AccessLettersAreDistinctInTheBarAndInEveryMenuInEveryLanguage)
{
    const QString chosen = AppSettings::shared().appLanguage();
    ASSERT_NE(showMainWindow(), nullptr);
    pin(GlobalRect(100, 100, 120, 90));
    for (const auto& language : LanguageManager::shared().availableLanguages()) {
        if (language.code == QLatin1String("system"))
            continue;
        LanguageManager::shared().setLanguage(language.code);
        delegate->setupMainMenu();
        delegate->populateToolsMenu(delegate->toolsMenu);
        const std::string code = language.code.toStdString();
        std::function<void(const QList<QAction*>&, const QString&)> check = [&](const QList<QAction*>& items, const QString& where) {
            QHash<QKeySequence, QString> owners;
            for (QAction* item : items) {
                if (item->isSeparator())
                    continue;
                const QString title = titleOf(item);
                EXPECT_EQ(AccessLetters::misplacement(title), QString()) << code << " " << title.toStdString();
                const QKeySequence letter = QKeySequence::mnemonic(title);
                if (!letter.isEmpty()) {
                    EXPECT_FALSE(owners.contains(letter)) << code << ": " << where.toStdString() << " gives "
                                                          << letter.toString().toStdString() << " to \""
                                                          << owners.value(letter).toStdString() << "\" and \""
                                                          << title.toStdString() << "\"";
                    owners.insert(letter, title);
                }
                if (item->menu())
                    check(item->menu()->actions(), plain(title));
            }
        };
        const QList<QAction*> bar = delegate->mainWindow()->menuBar()->actions();
        check(bar, QStringLiteral("the menu bar"));
        for (QAction* title : bar)
            EXPECT_TRUE(!QKeySequence::mnemonic(title->text()).isEmpty() || language.code == QLatin1String("ar"))
                << code << " " << title->text().toStdString();
    }
    LanguageManager::shared().setLanguage(chosen);
}

// A change of language relabels the menu bar only when it is next built; until
// then it keeps the direction of the language its titles are in, so English
// titles never show mirrored ("…Settings") and Arabic ones never read left
// to right, while the program's own direction follows the new language.
TEST_F(MainMenuTest, TheBarKeepsTheDirectionOfTheLanguageItIsWrittenIn)
{
    const QString chosen = AppSettings::shared().appLanguage();
    const struct {
        const char* builtIn;
        const char* changedTo;
        Qt::LayoutDirection bar;
        Qt::LayoutDirection program;
    } changes[] = {
        {"en", "ar", Qt::LeftToRight, Qt::RightToLeft},
        {"ar", "de", Qt::RightToLeft, Qt::LeftToRight},
    };
    for (const auto& change : changes) {
        LanguageManager::shared().setLanguage(change.builtIn);
        ASSERT_NE(showMainWindow(), nullptr);
        LanguageManager::shared().setLanguage(change.changedTo);
        EXPECT_EQ(QGuiApplication::layoutDirection(), change.program) << change.changedTo;
        QMenuBar* bar = delegate->mainWindow()->menuBar();
        EXPECT_EQ(delegate->mainWindow()->layoutDirection(), change.bar) << change.builtIn;
        EXPECT_EQ(bar->layoutDirection(), change.bar) << change.builtIn;
        for (QAction* title : bar->actions()) {
            if (title->menu() != delegate->toolsMenu) {
                EXPECT_EQ(title->menu()->layoutDirection(), change.bar) << change.builtIn << " " << plain(title->text()).toStdString();
            }
        }
        EXPECT_EQ(delegate->toolsMenu->layoutDirection(), change.program) << "the Tools menu is filled in the new language";
        delegate->toggleShowInDock();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return delegate->mainWindow() == nullptr; }));
    }
    // Built again, in the new language and its direction.
    ASSERT_NE(showMainWindow(), nullptr);
    EXPECT_EQ(delegate->mainWindow()->menuBar()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(plain(delegate->mainWindow()->menuBar()->actions().at(1)->text()), tr("menu.file"));
    LanguageManager::shared().setLanguage(chosen);
}

// Qt refuses a key that two live actions share ("ambiguous shortcut"), so no
// key may appear twice anywhere in the menu bar.
TEST_F(MainMenuTest, NoKeyIsSharedByTwoItems)
{
    showMainWindow();
    pin(GlobalRect(100, 100, 120, 90));
    delegate->populateToolsMenu(delegate->toolsMenu);
    QHash<QKeySequence, QString> owners;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->menu())
                walk(action->menu());
            if (action->shortcut().isEmpty())
                continue;
            const QString owner = owners.value(action->shortcut());
            EXPECT_TRUE(owner.isEmpty() || owner == action->text())
                << action->shortcut().toString().toStdString() << ": " << owner.toStdString() << " and " << action->text().toStdString();
            owners.insert(action->shortcut(), action->text());
            // Standard editing keys stay with the text fields of every other window.
            const bool editing = action->property("selector").toString().endsWith(':') &&
                                 QStringList{"undo:", "redo:", "cut:", "copy:", "paste:", "selectAll:"}.contains(action->property("selector").toString());
            EXPECT_EQ(action->shortcutContext(), editing ? Qt::WindowShortcut : Qt::ApplicationShortcut) << action->text().toStdString();
        }
    };
    for (QAction* top : delegate->mainWindow()->menuBar()->actions())
        walk(top->menu());
    EXPECT_GT(owners.size(), 30);
}

TEST_F(MainMenuTest, WithoutACaptureOnlyWhatNeedsNoneIsEnabled)
{
    showMainWindow();
    // File: new capture, delayed capture and new note stay; the rest wait for a capture or the cache.
    QSet<QString> enabledInFile;
    for (const Row& row : openedRows(topMenu(1)))
        if (row.enabled)
            enabledInFile << (row.hasSubmenu ? QStringLiteral("delayed") : row.selector);
    EXPECT_EQ(enabledInFile, (QSet<QString>{"startNewCaptureAction:", "delayed", "startNewStickyNote", "confirmClearCache"}));
    for (const Row& row : openedRows(topMenu(3)))
        EXPECT_FALSE(row.enabled) << row.selector.toStdString();

    // Tools: every entry, no mark, no submenu, all disabled but Move.
    const QList<Row> tools = openedRows(topMenu(4));
    ASSERT_EQ(tools.size(), 15);
    for (const Row& row : tools) {
        EXPECT_EQ(row.enabled, row.selector == "selectMoveTool") << row.selector.toStdString();
        EXPECT_FALSE(row.checked) << row.selector.toStdString();
        EXPECT_FALSE(row.hasSubmenu) << row.selector.toStdString();
    }
    // Once closed, the items take keys again; each command checks for itself.
    for (QAction* action : topMenu(4)->actions())
        EXPECT_TRUE(action->isSeparator() || action->isEnabled()) << action->text().toStdString();

    // Sticky Notes: with no note open only the new-note item is enabled.
    for (const Row& row : openedRows(topMenu(6)))
        EXPECT_EQ(row.enabled, row.selector == "startNewStickyNote" || row.hasSubmenu) << row.selector.toStdString();
}

TEST_F(MainMenuTest, TheToolsMenuFollowsTheCurrentCapture)
{
    showMainWindow();
    OverlayWindow* capture = pin(GlobalRect(100, 100, 120, 90));
    QMenu* tools = delegate->toolsMenu;

    // No tool: Move carries the mark; pen, highlighter, text and blur lend their submenus.
    QList<Row> rows = openedRows(tools);
    ASSERT_EQ(rows.size(), 15);
    for (const Row& row : rows) {
        EXPECT_TRUE(row.enabled) << row.selector.toStdString();
        EXPECT_EQ(row.checked, row.selector == "selectMoveTool") << row.selector.toStdString();
    }
    QStringList withSubmenus;
    for (const Row& row : rows)
        if (row.hasSubmenu)
            withSubmenus << row.selector;
    EXPECT_EQ(withSubmenus, (QStringList{"selectPenTool", "selectHighlighterTool", "selectTextTool", "selectBlurTool", "toggleLoupe"}));
    EXPECT_EQ(rows.at(2).selector, "calculateEraserAction:");

    // The pen tool and a lock move the marks at the next opening.
    capture->setCurrentTool(ToolType::pen);
    capture->setLocked(true);
    rows = openedRows(tools);
    EXPECT_TRUE(rows.at(0).checked);
    EXPECT_FALSE(rows.at(7).checked);  // Move
    QAction* lock = tools->actions().at(9);
    EXPECT_EQ(titleOf(lock), tr("menu.unlock.screenshot"));
    EXPECT_TRUE(lock->isChecked());

    // The magnification levels, 3x 5x 10x, none marked while the loupe is off.
    QMenu* levels = nullptr;
    for (QAction* action : tools->actions())
        if (action->property("selector") == "toggleLoupe")
            levels = action->menu();
    ASSERT_NE(levels, nullptr);
    QStringList names;
    for (QAction* action : levels->actions()) {
        names << action->text();
        EXPECT_FALSE(action->isChecked());
    }
    EXPECT_EQ(names, (QStringList{"3x", "5x", "10x"}));

    // With both switches off the colour picker and magnify leave the menu.
    ContextMenuSettings::shared().setShowColorPicker(false);
    ContextMenuSettings::shared().setShowMagnify(false);
    rows = openedRows(tools);
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows.at(10).selector, "toggleRuler");
    EXPECT_EQ(rows.at(12).selector, "toggleGhostMode");
}

TEST_F(MainMenuTest, RestoreItemsFollowTheCacheInBothMenus)
{
    showMainWindow();
    delegate->setupStatusBarItem();
    auto restoreEnabled = [&](QMenu* menu) {
        QList<bool> states;
        for (const Row& row : openedRows(menu))
            if (row.selector == "restoreLastClosed" || row.selector == "restoreAllCached")
                states << row.enabled;
        return states;
    };
    EXPECT_EQ(restoreEnabled(topMenu(1)), (QList<bool>{false, false}));
    EXPECT_EQ(restoreEnabled(delegate->statusMenu()), (QList<bool>{false, false}));
    for (const Row& row : openedRows(delegate->statusMenu()))
        if (row.selector == "restoreLastStickyNote") {
            EXPECT_FALSE(row.enabled);
        }

    OverlayWindow* capture = pin(GlobalRect(100, 100, 120, 90));
    delegate->cacheAndCloseOverlay(capture);
    EXPECT_EQ(restoreEnabled(topMenu(1)), (QList<bool>{true, true}));
    EXPECT_EQ(restoreEnabled(delegate->statusMenu()), (QList<bool>{true, true}));
}

TEST_F(MainMenuTest, StackingCascadesAndSpreadingOutFollowsTheDrag)
{
    QList<OverlayWindow*> captures;
    for (int i = 0; i < 3; ++i)
        captures << pin(GlobalRect(60 + 150 * i, 40 + 30 * i, 120, 90), i + 1);
    QHash<OverlayWindow*, GlobalPoint> before;
    for (OverlayWindow* capture : captures)
        before.insert(capture, capture->frame().origin());

    delegate->groupAllScreenshots();
    ASSERT_TRUE(delegate->areScreenshotsStacked);
    const GlobalRect visible = Desktop::shared().primaryScreen()->visibleFrame;
    const GlobalPoint origin{visible.midX() - 200, visible.midY() - 150};
    const QList<OverlayWindow*> order = delegate->registeredOverlays();
    auto stacked = [&] {
        for (int i = 0; i < order.size(); ++i)
            if (!originIs(order.at(i), GlobalPoint{origin.x + 20 * i, origin.y - 20 * i}))
                return false;
        return true;
    };
    EXPECT_TRUE(TestEnvironment::waitFor(stacked)) << "the captures never reached the cascade";

    // Dragging one capture carries the others (the delegate's drag-following).
    OverlayWindow* dragged = order.first();
    dragged->prepareForGroupDrag();
    delegate->overlayWindowDidStartDrag(dragged);
    const GlobalPoint delta{100, 50};
    dragged->setFrameOrigin(GlobalPoint{dragged->initialWindowOrigin->x + delta.x, dragged->initialWindowOrigin->y + delta.y});
    delegate->overlayWindowDidMove(dragged, delta);

    // A capture made now takes no part in the stack.
    OverlayWindow* late = pin(GlobalRect(700, 300, 80, 60), 9);
    const GlobalPoint lateOrigin = late->frame().origin();

    delegate->ungroupAllScreenshots();
    EXPECT_FALSE(delegate->areScreenshotsStacked);
    auto spread = [&] {
        for (OverlayWindow* capture : captures)
            if (!originIs(capture, GlobalPoint{before[capture].x + delta.x, before[capture].y + delta.y}))
                return false;
        return true;
    };
    EXPECT_TRUE(TestEnvironment::waitFor(spread)) << "the captures did not return to their places plus the drag";
    EXPECT_TRUE(originIs(late, lateOrigin));
}

TEST_F(MainMenuTest, StackingTwiceSpreadsBackToTheFirstStack)
{
    OverlayWindow* a = pin(GlobalRect(30, 30, 100, 80), 1);
    OverlayWindow* b = pin(GlobalRect(400, 200, 100, 80), 2);
    const GlobalPoint aBefore = a->frame().origin();
    delegate->groupAllScreenshots();
    const GlobalPoint origin = *delegate->lastStackGroupOrigin;
    auto atStack = [&](OverlayWindow* o) { return originIs(o, origin) || originIs(o, GlobalPoint{origin.x + 20, origin.y - 20}); };
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return atStack(a) && atStack(b); }));
    const GlobalPoint aStacked = a->frame().origin();
    const GlobalPoint bStacked = b->frame().origin();

    delegate->groupAllScreenshots();
    delegate->ungroupAllScreenshots();
    // Back to where the second stacking found them, not where they began.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return originIs(a, aStacked) && originIs(b, bStacked); }));
    EXPECT_FALSE(originIs(a, aBefore));
}

TEST_F(MainMenuTest, FindBlinksEveryCaptureTwiceAndEndsWithoutTheBorder)
{
    delegate->findPelloquins();  // no capture: nothing happens
    QList<OverlayWindow*> captures{pin(GlobalRect(50, 50, 100, 80), 1), pin(GlobalRect(300, 50, 100, 80), 2)};
    delegate->findPelloquins();
    QList<QList<int>> seen(captures.size());
    auto record = [&] {
        for (int i = 0; i < captures.size(); ++i) {
            const int state = NeonFeedbackLayer::activeHighlights(captures.at(i)->overlayView()) > 0 ? 1 : 0;
            if (seen[i].isEmpty() || seen[i].last() != state)
                seen[i] << state;
        }
        return std::all_of(seen.begin(), seen.end(), [](const QList<int>& s) { return s == QList<int>{1, 0, 1, 0}; });
    };
    EXPECT_TRUE(TestEnvironment::waitFor(record, 5s)) << "blink sequence: " << seen.first().size();
    // No capture is shown or raised by looking for it.
    EXPECT_TRUE(captures.first()->isVisible());
}

TEST_F(MainMenuTest, HidingEndsCropAndShowingRescuesAStrandedCapture)
{
    OverlayWindow* capture = pin(GlobalRect(100, 100, 120, 90));
    capture->startCropMode();
    ASSERT_TRUE(capture->isCropMode());
    delegate->hideAllScreenshots();
    EXPECT_FALSE(capture->isVisible());
    EXPECT_FALSE(capture->isCropMode());

    // Its monitor went away while it was hidden: it comes back on a screen.
    capture->setFrameOrigin(GlobalPoint{20000, 20000});
    delegate->unhideAllScreenshots();
    EXPECT_TRUE(capture->isVisible());
    const GlobalRect frame = capture->frame();
    const GlobalRect screen = Desktop::shared().primaryScreen()->frame;
    EXPECT_TRUE(screen.intersects(frame)) << frame.x << "," << frame.y;
}

TEST_F(MainMenuTest, TheStandAloneToolSubmenusMarkTheCurrentChoice)
{
    ToolManager& tools = ToolManager::shared();
    auto marked = [](QMenu* menu) {
        QStringList titles;
        for (QAction* action : menu->actions())
            if (action->isChecked())
                titles << action->text();
        delete menu;
        return titles;
    };
    // No capture: nothing marked.
    EXPECT_TRUE(marked(delegate->createPenSubmenu()).isEmpty());
    EXPECT_TRUE(marked(delegate->createEraserSubmenu()).isEmpty());

    OverlayWindow* capture = pin(GlobalRect(100, 100, 120, 90));
    const PaletteColor red = ToolPalette::pen().at(1);
    QMenu* pen = delegate->createPenSubmenu();
    QAction* redItem = nullptr;
    QAction* medium = nullptr;
    for (QAction* action : pen->actions()) {
        if (action->data() == QVariant(red.hex()))
            redItem = action;
        if (action->data() == QVariant(1))
            medium = action;
    }
    ASSERT_TRUE(redItem && medium);
    delegate->menuSetPenColor(redItem);
    delegate->menuSetPenSize(medium);
    EXPECT_EQ(capture->currentTool(), ToolType::pen);
    EXPECT_EQ(tools.penSize(), Constants::penSizes[1]);
    EXPECT_EQ(marked(delegate->createPenSubmenu()), (QStringList{red.displayName(), tr("menu.pen.medium")}));
    delete pen;

    // An eraser of 20.7 points counts as 20: the medium size.
    QAction fake;
    fake.setData(20);
    delegate->menuSetEraserSize(&fake);
    tools.setEraserSize(20.7);
    EXPECT_EQ(marked(delegate->createEraserSubmenu()), (QStringList{tr("menu.eraser.medium")}));

    // A value of the wrong kind changes nothing.
    fake.setData(QStringLiteral("3"));
    delegate->menuSetPenSize(&fake);
    fake.setData(7);
    delegate->menuSetPenColor(&fake);
    delegate->menuSetHighlighterColor(&fake);
    EXPECT_EQ(tools.penSize(), Constants::penSizes[1]);
    EXPECT_EQ(tools.penColor().hexString().toUpper(), red.hex().toUpper());
    EXPECT_EQ(capture->currentTool(), ToolType::eraser);
}
