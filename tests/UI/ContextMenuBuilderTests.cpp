/*
 * Builds the capture menu and its submenus and checks what they contain: titles, order, check
 * marks, shortcuts, and the selector and value each item carries, without running a command. A
 * test fills a ContextMenuState, adjusts the fixture's settings and application list, builds a
 * menu and flattens it to strings for comparison. Tool colours and sizes and the language are
 * shared by the process, so tests that depend on them set them first. The value types checked here
 * must agree with what ContextMenuBuilder::perform() accepts for each selector.
 */
#include "UI/ContextMenuBuilder.h"

#include "Annotation/CodableColor.h"
#include "Annotation/ToolManager.h"
#include "Core/Constants.h"
#include "Core/LanguageManager.h"
#include "support/FakeRunningApplications.h"
#include "Platform/KeyMapping.h"
#include "Platform/PreferencesStore.h"
#include "UI/ContextMenuSettings.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "support/CaptureMenuText.h"

using Constants::Modifier;
using Constants::Shortcut;

namespace {

// Looks the title up in the language set at the time of the call, so expectations follow a change
// of language together with the menu.
QString tr(const char* key)
{
    return LanguageManager::shared().string(key);
}

// The menu as lines: "-" for a separator, else the title, with " *" when checked.
QStringList lines(const QMenu& menu, bool marks = false)
{
    QStringList out;
    for (const QAction* a : menu.actions())
        out << (a->isSeparator() ? QString("-") : a->text() + (marks && a->isChecked() ? " *" : ""));
    return out;
}

// Finds the first item with exactly this title at the top level; submenus are not searched. A
// missing title gives null, and the pointer lives only as long as the menu.
const QAction* item(const QMenu& menu, const QString& title)
{
    for (const QAction* a : menu.actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

// Titles of the checked items in menu order, top level only: a mark inside a submenu does not
// count, but a mark on the item that opens it does.
QStringList checked(const QMenu& menu)
{
    QStringList out;
    for (const QAction* a : menu.actions())
        if (a->isChecked())
            out << a->text();
    return out;
}

// Keeps settings and the application list private to a test, and uses a bare QObject as the
// capture, since building a menu only needs something to attach to the items.
class ContextMenuBuilderTest : public ::testing::Test {
protected:
    ContextMenuBuilderTest()
        : store_(QString{})
        , settings_(store_)
    {
        ToolManager& tools = ToolManager::shared();
        // A tool left active by an earlier test would otherwise still be in the shared state.
        tools.setCurrentTool(std::nullopt);
    }

    // Only the settings and applications are the fixture's own. Colours and sizes come from
    // ToolManager::shared(), which is why the submenu test can move marks by changing it.
    ContextMenuBuilder::Sources sources() { return {&settings_, nullptr, &apps_}; }
    // The state is passed in by value of its fields rather than read from a window, so a test can
    // describe any capture without creating one.
    std::unique_ptr<QMenu> build(const ContextMenuState& state) { return ContextMenuBuilder::buildMenu(&overlay_, state, sources()); }

    // These items are absent by default, so a test that wants to find or check one has to switch
    // it on before building.
    void allSwitchesOn()
    {
        settings_.setShowColorPicker(true);
        settings_.setShowMagnify(true);
        settings_.setShowRulers(true);
        settings_.setShowFilters(true);
        settings_.setShowGhostMode(true);
        settings_.setShowNeonBorder(true);
    }

    // Must stay above settings_, which is constructed from it; members are initialised in the
    // order they are declared.
    PreferencesStore store_;
    ContextMenuSettings settings_;
    FakeRunningApplications apps_;
    QObject overlay_;
};

}  // namespace

TEST_F(ContextMenuBuilderTest, DefaultMenuKeepsItsItemsOrderAndDoubledSeparators)
{
    const auto menu = build({});
    EXPECT_EQ(lines(*menu), CaptureMenuText::defaultLines());
    // Qt merges neighbouring separators when this is on, which would hide the doubled ones this
    // menu keeps.
    EXPECT_FALSE(menu->separatorsCollapsible());
    // An item that names a symbol shows it, from our own pictures.
    for (QAction* action : menu->actions())
        if (!action->property("symbol").toString().isEmpty())
            EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();

    // Every item with a command carries this capture; the four tool submenus,
    // zoom and opacity carry none and open their submenu.
    const QStringList selectors{"", "", "calculateEraserAction:", "", "selectText:", "", "cropScreenshot:",
                                "selectNoTool:", "", "", "", "toggleLockScreenshot:", "toggleLockToDisplay:", "", "",
                                "saveScreenshot:", "copyImage:", "shareScreenshot:", "", "", "hideScreenshot:",
                                "closeScreenshot:"};
    const auto actions = menu->actions();
    // The two lists are compared by position, so their sizes must agree before the loop indexes
    // into both.
    ASSERT_EQ(actions.size(), selectors.size());
    for (qsizetype i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(ContextMenuBuilder::selector(actions[i]), selectors[i]) << i;
        const ContextMenuItemData data = ContextMenuBuilder::itemData(actions[i]);
        // Tests presence both ways: an item with a command must carry this capture, and one
        // without must carry null.
        EXPECT_EQ(data.overlay.data(), selectors[i].isEmpty() ? nullptr : &overlay_) << i;
        // Positions 0, 1, 3 and 5 are the tool submenus, 9 and 10 zoom and opacity. The other
        // positions with an empty selector, 8, 13, 14, 18 and 19, open nothing either. An item
        // added to the menu shifts these numbers.
        const bool opensSubmenu = i == 0 || i == 1 || i == 3 || i == 5 || i == 9 || i == 10;
        EXPECT_EQ(actions[i]->menu() != nullptr, opensSubmenu) << i;
    }
    // With no tool active the move item carries the mark, so a default menu is never without one.
    EXPECT_EQ(checked(*menu), QStringList{tr("tool_move")});
}

TEST_F(ContextMenuBuilderTest, SwitchedOnInstrumentsAndPinningStandBetweenTheViewAndSaveItems)
{
    allSwitchesOn();
    ContextMenuState state;
    // Pinning depends on the capture's state, not on one of the settings switches, so it is turned
    // on separately.
    state.smartRestoreEnabled = true;
    const auto menu = build(state);
    const QStringList all = lines(*menu);
    // Lock-to-display sits at 12, so adding 2 skips the line after it and starts at 14. The seven
    // lines taken are the six optional items and the separator that closes the group.
    const qsizetype start = all.indexOf(tr("menu.lock.display")) + 2;
    EXPECT_EQ(all.mid(start, 7), (QStringList{tr("menu.pick.color"), tr("tool_magnify"), tr("menu.show.rulers"),
                                              tr("menu.grayscale"), tr("menu.ghost.mode"), tr("menu.pin.to.app"), "-"}));
    // Five of the six switches add an item each and pinning adds the sixth, which makes 28.
    EXPECT_EQ(all.size(), 22 + 6);  // the neon-border switch adds nothing
    EXPECT_EQ(item(*menu, tr("menu.pick.color"))->toolTip(), tr("tooltip_right_click_disable"));
    EXPECT_EQ(item(*menu, tr("tool_magnify"))->toolTip(), tr("tooltip_right_click_disable"));
    // Unlike the tool submenus, this item has a command of its own as well as a submenu.
    EXPECT_EQ(ContextMenuBuilder::selector(item(*menu, tr("tool_magnify"))), "toggleLoupe:");
    ASSERT_TRUE(item(*menu, tr("tool_magnify"))->menu());
    ASSERT_TRUE(item(*menu, tr("menu.pin.to.app"))->menu());
}

TEST_F(ContextMenuBuilderTest, CheckMarksFollowTheCapturesState)
{
    // An item that is not in the menu cannot be marked, so the picker, loupe, ruler and filter
    // cases need their switches on.
    allSwitchesOn();
    struct Case {
        const char* name;
        // Applied to a fresh default state, so each case shows the effect of one change.
        std::function<void(ContextMenuState&)> change;
        // The complete list of marks in menu order. Drawing tools, the colour picker and the loupe
        // take the mark away from the move item; zoom, lock, rulers, filters and pins stand beside
        // it.
        QStringList marks;
    };
    const Case cases[] = {
        {"pen", [](ContextMenuState& s) { s.currentTool = ToolType::pen; }, {tr("tool_pen")}},
        {"eraser", [](ContextMenuState& s) { s.currentTool = ToolType::eraser; }, {tr("tool_eraser")}},
        {"blur", [](ContextMenuState& s) { s.currentTool = ToolType::blur; }, {tr("tool_blur")}},
        {"colour picker", [](ContextMenuState& s) { s.isColorPickerMode = true; }, {tr("menu.pick.color")}},
        {"loupe", [](ContextMenuState& s) { s.isLoupeActive = true; }, {tr("tool_magnify")}},
        {"zoom 1.5", [](ContextMenuState& s) { s.zoom = 1.5; }, {tr("tool_move"), tr("menu.zoom")}},
        {"zoom 0.5", [](ContextMenuState& s) { s.zoom = 0.5; }, {tr("tool_move"), tr("menu.zoom")}},
        {"zoom 1.005", [](ContextMenuState& s) { s.zoom = 1.005; }, {tr("tool_move")}},
        {"locked", [](ContextMenuState& s) { s.isLocked = true; }, {tr("tool_move"), tr("menu.unlock.screenshot")}},
        {"lock to display", [](ContextMenuState& s) { s.lockToDisplay = true; }, {tr("tool_move"), tr("menu.lock.display")}},
        {"rulers, grayscale, ghost",
         [](ContextMenuState& s) { s.isRulerActive = s.isGrayscale = s.isGhostMode = true; },
         {tr("tool_move"), tr("menu.show.rulers"), tr("menu.grayscale"), tr("menu.ghost.mode")}},
        {"pinned",
         [](ContextMenuState& s) {
             // Both fields are needed: without smart restore the pin item does not exist, and
             // without a pinned application it has no mark.
             s.smartRestoreEnabled = true;
             s.pinnedApps = {"Firefox"};
         },
         {tr("tool_move"), tr("menu.pin.to.app")}},
    };
    for (const Case& c : cases) {
        ContextMenuState state;
        c.change(state);
        // The temporary menu lives until the end of this statement, long enough for the titles to
        // be copied out. As for zoom, 1.5 and 0.5 both mark the item, while 1.005 still counts as
        // actual size.
        EXPECT_EQ(checked(*build(state)), c.marks) << c.name;
    }

    ContextMenuState locked;
    locked.isLocked = true;
    // Locking changes the title as well as the symbol, so the item has to be looked up under its
    // unlock title.
    EXPECT_EQ(item(*build(locked), tr("menu.unlock.screenshot"))->property("symbol"), "lock.open");
    EXPECT_EQ(item(*build({}), tr("menu.lock.screenshot"))->property("symbol"), "lock");
}

TEST_F(ContextMenuBuilderTest, KeyEquivalentsComeFromTheShortcutTable)
{
    allSwitchesOn();
    const auto menu = build({});
    // Expected sequences go through the same conversion as any shortcut, so the table can state
    // letters and modifiers instead of platform key text.
    const auto keys = [](const Shortcut& s) { return KeyMapping::toKeySequence(s); };
    // Several rows share a letter and differ only in modifiers: T for text and text recognition, M
    // for the loupe and move, G for grayscale and ghost mode. Swapped or lost modifiers therefore
    // show up. An empty sequence means the item must have no shortcut.
    struct Case {
        const char* key;
        QKeySequence sequence;
    } cases[] = {
        {"tool_pen", keys(Shortcut::pen)},
        {"tool_text", keys(Shortcut{"t", Modifier::control})},
        {"menu.ocr", keys(Shortcut{"t", Modifier::control | Modifier::shift})},
        {"tool_magnify", keys(Shortcut{"m", Modifier::control})},
        {"tool_move", keys(Shortcut{"m", Modifier::control | Modifier::option})},
        {"menu.grayscale", keys(Shortcut{"g", Modifier::control})},
        {"menu.ghost.mode", keys(Shortcut{"g", Modifier::control | Modifier::option})},
        {"menu.lock.screenshot", keys(Shortcut{"l", Modifier::control})},
        {"menu.close", keys(Shortcut::closeCurrent)},
        {"menu.hide", QKeySequence()},
        {"menu.share", QKeySequence()},
        {"menu.zoom", QKeySequence()},
    };
    for (const Case& c : cases) {
        const QAction* a = item(*menu, tr(c.key));
        // Stops before the null pointer is used when a title is missing from the menu.
        ASSERT_TRUE(a) << c.key;
        EXPECT_EQ(a->shortcut(), c.sequence) << c.key;
    }
    // Guards the table itself: if the conversion returned nothing, an item without a shortcut
    // would equal it and the rows would pass for the wrong reason.
    EXPECT_FALSE(keys(Shortcut::closeCurrent).isEmpty());
}

TEST_F(ContextMenuBuilderTest, ToolSubmenusMarkTheEntryMatchingTheSharedToolState)
{
    ToolManager& tools = ToolManager::shared();
    // Text colour, text size 15 and blur 0.5 each match an entry in their submenus, as the pen's
    // values do in its own. If a submenu ignored which tool is active, its marks would appear in
    // the checks below.
    tools.setPenColor(CodableColor::fromHex("#FF3B30"));
    tools.setPenSizeValue(4);
    tools.setHighlighterColor(CodableColor::fromHex("#FF3B30"));
    tools.setTextColor(CodableColor::fromHex("#FF3B30"));
    tools.setTextSize(15);
    tools.setBlurOpacity(0.5);
    ContextMenuState pen;
    pen.currentTool = ToolType::pen;
    ContextMenuState none;

    std::unique_ptr<QMenu> penMenu(ContextMenuBuilder::buildPenSubmenu(&overlay_, pen, sources()));
    // This submenu opens with a separator, so colours stand at 1 to 6, the next separator at 7 and
    // sizes at 8 to 10. The indexes used below rely on that.
    EXPECT_EQ(lines(*penMenu, true),
              (QStringList{"-", tr("color_black"), tr("color_white"), tr("color_red") + " *", tr("color_blue"),
                           tr("color_green"), tr("color_orange"), "-", tr("size_thin"), tr("size_medium") + " *",
                           tr("size_thick")}));
    const ContextMenuItemData red = ContextMenuBuilder::itemData(penMenu->actions()[3]);
    ASSERT_TRUE(red.get<QString>());
    EXPECT_EQ(*red.get<QString>(), "#FF3B30");
    EXPECT_EQ(red.overlay.data(), &overlay_);
    // The item at 10 is the third size and carries its index 2, not a width; setPenSize: turns the
    // index into the width.
    const ContextMenuItemData thick = ContextMenuBuilder::itemData(penMenu->actions()[10]);
    ASSERT_TRUE(thick.get<int>());
    EXPECT_EQ(*thick.get<int>(), 2);
    EXPECT_EQ(ContextMenuBuilder::selector(penMenu->actions()[10]), "setPenSize:");

    // Only the active tool's submenu marks anything.
    for (const ContextMenuState& state : {pen, none}) {
        // Built once with the pen active and once with no tool: in neither case may the other
        // three submenus show a mark.
        std::unique_ptr<QMenu> h(ContextMenuBuilder::buildHighlighterSubmenu(&overlay_, state, sources()));
        std::unique_ptr<QMenu> t(ContextMenuBuilder::buildTextSubmenu(&overlay_, state, sources()));
        std::unique_ptr<QMenu> b(ContextMenuBuilder::buildBlurSubmenu(&overlay_, state, sources()));
        EXPECT_TRUE(checked(*h).isEmpty());
        EXPECT_TRUE(checked(*t).isEmpty());
        EXPECT_TRUE(checked(*b).isEmpty());
    }
    std::unique_ptr<QMenu> penNone(ContextMenuBuilder::buildPenSubmenu(&overlay_, none, sources()));
    EXPECT_TRUE(checked(*penNone).isEmpty());

    tools.setPenSizeValue(4.05);
    penMenu.reset(ContextMenuBuilder::buildPenSubmenu(&overlay_, pen, sources()));
    // Colour and size are matched independently: 4.05 loses the mark on the medium size while red
    // keeps its own.
    EXPECT_EQ(checked(*penMenu), QStringList{tr("color_red")});

    // Each case changes one shared value and leaves the rest as set above, so text red stays
    // marked through both text cases. The highlighter's colour matches none of its entries, so its
    // rows name a size at most.
    struct Case {
        ToolType tool;
        std::function<void()> set;
        // The rows show how near a value must be: 18.05 still marks 18 but 18.1 does not; opacity
        // 0.505 still marks 50% but 0.52 does not. A text size of 13 is no entry, so only the
        // colour is marked.
        QStringList marks;
    } cases[] = {
        {ToolType::highlighter, [&] { tools.setHighlighterSizeValue(18.05); }, {tr("size_normal")}},
        {ToolType::highlighter, [&] { tools.setHighlighterSizeValue(18.1); }, {}},
        {ToolType::text, [&] { tools.setTextSize(13); }, {tr("color_red")}},
        {ToolType::text, [&] { tools.setTextSize(19); }, {tr("color_red"), tr("size_large")}},
        {ToolType::blur, [&] { tools.setBlurOpacity(0.505); }, {"50%"}},
        {ToolType::blur, [&] { tools.setBlurOpacity(0.52); }, {}},
    };
    for (const Case& c : cases) {
        c.set();
        ContextMenuState state;
        state.currentTool = c.tool;
        std::unique_ptr<QMenu> m(c.tool == ToolType::highlighter ? ContextMenuBuilder::buildHighlighterSubmenu(&overlay_, state, sources())
                                 : c.tool == ToolType::text      ? ContextMenuBuilder::buildTextSubmenu(&overlay_, state, sources())
                                                                 : ContextMenuBuilder::buildBlurSubmenu(&overlay_, state, sources()));
        EXPECT_EQ(checked(*m), c.marks) << ToolTypes::rawValue(c.tool).toStdString();
    }

    std::unique_ptr<QMenu> text(ContextMenuBuilder::buildTextSubmenu(&overlay_, none, sources()));
    std::unique_ptr<QMenu> blur(ContextMenuBuilder::buildBlurSubmenu(&overlay_, none, sources()));
    // The pen's submenu begins with a separator and this one does not, so positions in the two
    // cannot be compared directly.
    EXPECT_FALSE(text->actions().first()->isSeparator());
    EXPECT_EQ(lines(*blur), (QStringList{"25%", "50%", "75%", "100%"}));
    // The third entry, 75%, carries intensity and opacity as one pair, 22 and 0.75, so that the
    // command can store both at once.
    const ContextMenuItemData level = ContextMenuBuilder::itemData(blur->actions()[2]);
    ASSERT_TRUE(level.get<ContextMenuItemData::BlurLevel>());
    EXPECT_EQ(*level.get<ContextMenuItemData::BlurLevel>(), (ContextMenuItemData::BlurLevel{22, 0.75}));
    const ContextMenuItemData textSize = ContextMenuBuilder::itemData(text->actions()[8]);
    // A text size travels as the double itself, where the pen sends an int index. An int here
    // would be refused by setTextSize:.
    ASSERT_TRUE(textSize.get<double>());
    EXPECT_EQ(*textSize.get<double>(), 15.0);
    tools.setCurrentTool(std::nullopt);
}

// The zoom, opacity and blur levels carry fixed titles in every language:
// "50%", never a language's own "50 %", and the actual size joined as
// "100% (" ... ")".
TEST_F(ContextMenuBuilderTest, PercentTitlesAreTheSameInEveryLanguage)
{
    ContextMenuState state;
    for (const char* code : {"de", "fr", "es", "ru", "ar", "ja"}) {
        SCOPED_TRACE(code);
        // Set before building, because titles are fixed when the menu is made; the tr() call in
        // the expected list then reads the same language.
        LanguageManager::shared().setLanguage(code);
        std::unique_ptr<QMenu> zoom(ContextMenuBuilder::buildZoomSubmenu(&overlay_, state, sources()));
        EXPECT_EQ(lines(*zoom), (QStringList{"50%", "100% (" + tr("zoom_actual_size") + ")", "150%", "200%", "300%"}));
        std::unique_ptr<QMenu> opacity(ContextMenuBuilder::buildOpacitySubmenu(&overlay_, sources()));
        EXPECT_EQ(lines(*opacity), (QStringList{"100%", "80%", "60%", "40%", "20%"}));
        std::unique_ptr<QMenu> blur(ContextMenuBuilder::buildBlurSubmenu(&overlay_, state, sources()));
        EXPECT_EQ(lines(*blur), (QStringList{"25%", "50%", "75%", "100%"}));
    }
    // The language is shared by the process, so without this later tests would build their menus
    // in Japanese, the last one in the loop.
    LanguageManager::shared().setLanguage("en");
}

TEST_F(ContextMenuBuilderTest, ZoomOpacityAndMagnificationEntries)
{
    ContextMenuState state;
    // Matches an entry and marks it; 1.25 lies between two entries, and no nearest one is marked
    // in its place.
    state.zoom = 1.5;
    std::unique_ptr<QMenu> zoom(ContextMenuBuilder::buildZoomSubmenu(&overlay_, state, sources()));
    EXPECT_EQ(lines(*zoom, true),
              (QStringList{"50%", "100% (" + tr("zoom_actual_size") + ")", "150% *", "200%", "300%"}));
    state.zoom = 1.25;
    zoom.reset(ContextMenuBuilder::buildZoomSubmenu(&overlay_, state, sources()));
    EXPECT_TRUE(checked(*zoom).isEmpty());
    // The value is the zoom factor: the fourth entry, 200%, carries 2.0.
    EXPECT_EQ(*ContextMenuBuilder::itemData(zoom->actions()[3]).get<double>(), 2.0);

    std::unique_ptr<QMenu> opacity(ContextMenuBuilder::buildOpacitySubmenu(&overlay_, sources()));
    // Marks are asked for and none may appear: the opacity submenu is built without a state, so it
    // has no current value to point at.
    EXPECT_EQ(lines(*opacity, true), (QStringList{"100%", "80%", "60%", "40%", "20%"}));
    EXPECT_EQ(*ContextMenuBuilder::itemData(opacity->actions()[1]).get<double>(), 0.8);
    EXPECT_EQ(ContextMenuBuilder::selector(opacity->actions()[1]), "setOpacity:");

    settings_.setShowMagnify(true);
    ContextMenuState loupe;
    loupe.isLoupeActive = true;
    // The factor is also the value of the item, so 5 marks "5x" and the third entry carries the
    // int 10 rather than its position 2.
    loupe.magnificationLevel = 5;
    const auto menu = build(loupe);
    // Belongs to the menu above, so that menu must be kept in a variable while the levels are
    // read.
    const QMenu* levels = item(*menu, tr("tool_magnify"))->menu();
    ASSERT_TRUE(levels);
    EXPECT_EQ(lines(*levels, true), (QStringList{"3x", "5x *", "10x"}));
    EXPECT_EQ(ContextMenuBuilder::selector(levels->actions()[2]), "setMagnification:");
    EXPECT_EQ(*ContextMenuBuilder::itemData(levels->actions()[2]).get<int>(), 10);
    // An active loupe takes the place of a tool, so the move item gives up its mark although no
    // tool is set.
    EXPECT_FALSE(item(*menu, tr("tool_move"))->isChecked());
}

TEST_F(ContextMenuBuilderTest, PinSubmenuListsOtherOrdinaryApplicationsByName)
{
    // Name and identifier are optional because a running application may report neither; regular
    // is the default, so only the tray entry has to say otherwise.
    const auto app = [](std::optional<QString> name, std::optional<QString> id, bool regular = true) {
        RunningApplication a;
        a.localizedName = std::move(name);
        a.bundleIdentifier = std::move(id);
        a.isRegular = regular;
        return a;
    };
    apps_.applications = {app("apple", "Apple"), app("Pelloquin", "pelloquin"), app("Zebra", "Zebra"),
                          app("Tray", "Trayer", false), app(std::nullopt, "Nameless"), app("Terminal", "XTerm")};
    // Of the six applications three are listed. The second is left out, as are the tray program,
    // which is not regular, and the one without a name.
    ContextMenuState state;
    // Pins are held by identifier: "XTerm" marks the entry titled "Terminal". "Gone" is pinned but
    // not running, so it gets no line.
    state.pinnedApps = {"XTerm", "Gone"};
    std::unique_ptr<QMenu> menu(ContextMenuBuilder::buildPinSubmenu(&overlay_, state, sources()));
    // The order is case-sensitive, with capitals before small letters, which puts "apple" after
    // "Zebra" although it comes first in the input.
    EXPECT_EQ(lines(*menu, true), (QStringList{"Terminal *", "Zebra", "apple", "-", tr("menu_unpin_from_all")}));
    const ContextMenuItemData zebra = ContextMenuBuilder::itemData(menu->actions()[1]);
    EXPECT_EQ(ContextMenuBuilder::selector(menu->actions()[1]), "togglePin:");
    ASSERT_TRUE(zebra.get<QString>());
    EXPECT_EQ(*zebra.get<QString>(), "Zebra");
    EXPECT_EQ(zebra.overlay.data(), &overlay_);
    EXPECT_EQ(ContextMenuBuilder::selector(menu->actions()[4]), "unpinFromAll:");

    // Nothing else running: the disabled notice, and unpinning while pins remain.
    apps_.applications = {app("Pelloquin", "pelloquin"), app("Tray", "Trayer", false)};
    // Neither of the two programs qualifies, so the notice appears. The pins from above remain in
    // the state, and unpinning must stay possible even though none of the pinned applications is
    // running.
    menu.reset(ContextMenuBuilder::buildPinSubmenu(&overlay_, state, sources()));
    EXPECT_EQ(lines(*menu), (QStringList{tr("menu_no_running_apps"), "-", tr("menu_unpin_from_all")}));
    // The notice is text only and must not be selectable.
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    // With no pins left the separator and the unpin item both go, leaving the notice alone.
    state.pinnedApps.clear();
    menu.reset(ContextMenuBuilder::buildPinSubmenu(&overlay_, state, sources()));
    EXPECT_EQ(lines(*menu), QStringList{tr("menu_no_running_apps")});

    // Kept applications that all lack a name: no entries and no notice.
    apps_.applications = {app(std::nullopt, "Nameless"), app("Unnamed", std::nullopt)};
    // One entry lacks a name and the other an identifier, and either gap drops it. Both are still
    // regular applications, so the list they come from is not empty and the notice is not shown.
    // The pins were cleared above, so no unpin item appears either.
    menu.reset(ContextMenuBuilder::buildPinSubmenu(&overlay_, state, sources()));
    EXPECT_TRUE(menu->actions().isEmpty());
}
