/*
 * Checks the key and modifier tables, then hotkey registration with a fake grabber in place of
 * real key grabs. A registration goes from the manager to the grabber, and a press comes back
 * either through the grabber or by a direct call with the registration's id. Handlers run on a
 * later turn of the event loop, so the tests wait for their counters to change. The last test
 * converts the application's shortcut constants into the same hotkey type.
 */
#include "Hotkeys/HotkeyBinding.h"
#include "Hotkeys/HotkeyManager.h"
#include "Platform/HotkeyGrabber.h"
#include "support/TestEnvironment.h"
#include "support/FakeHotkeyGrabber.h"

#include <gtest/gtest.h>

namespace {
Hotkey hotkey(KeyCode key, std::uint32_t modifiers) { return Hotkey{key, KeyModifiers{modifiers}}; }
}

TEST(KeyVocabulary, CodesNamesAndDescriptions)
{
    EXPECT_EQ(KeyCodes::fromRaw(24), KeyCode::plus);
    EXPECT_EQ(KeyCodes::fromRaw(10), std::nullopt);
    EXPECT_EQ(KeyCodes::allCases().size(), 28u);

    // Letters match in either case. Text that is empty, longer than one character or without a key
    // code gives nullopt.
    const struct { const char* key; std::optional<KeyCode> code; } keys[] = {
        {"N", KeyCode::n}, {"n", KeyCode::n}, {"z", KeyCode::z}, {"+", KeyCode::plus}, {"-", KeyCode::minus},
        {",", std::nullopt}, {" ", std::nullopt}, {"1", std::nullopt}, {"", std::nullopt}, {"nn", std::nullopt},
    };
    for (const auto& k : keys)
        EXPECT_EQ(KeyCodes::fromShortcutKey(QString::fromLatin1(k.key)), k.code) << k.key;

    const Hotkey controlShiftN = hotkey(KeyCode::n, KeyModifiers::control | KeyModifiers::shift);
    // Carbon's flags are control 0x1000 and shift 0x0200, which combine to 0x1200.
    EXPECT_EQ(controlShiftN.carbonModifiers(), 0x1200u);
    EXPECT_EQ(controlShiftN.carbonKeyCode(), 45u);
    EXPECT_EQ(controlShiftN.description(), QString::fromUtf8("⌃⇧N"));
    EXPECT_EQ(hotkey(KeyCode::plus, KeyModifiers::option | KeyModifiers::command).description(), QString::fromUtf8("⌥⌘+"));
    // 15 sets all four modifier bits. The symbols come out in a fixed order, control, option,
    // shift, command, with the key last.
    EXPECT_EQ(hotkey(KeyCode::a, 15).description(), QString::fromUtf8("⌃⌥⇧⌘A"));
    EXPECT_EQ(hotkey(KeyCode::minus, 0).description(), "-");
    EXPECT_EQ(KeyModifiers{}.carbonFlags(), 0u);
}

TEST(KeyVocabulary, ModifiersMapToThisDesktopsKeys)
{
    // control is Super here, so a table entry with control never takes a plain
    // Ctrl combination from the user's other programs.
    const KeyModifiers controlShift{KeyModifiers::control | KeyModifiers::shift};
    EXPECT_EQ(controlShift.qtModifiers(), Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(KeyModifiers{KeyModifiers::command}.qtModifiers(), Qt::ControlModifier);
    EXPECT_EQ(KeyModifiers::fromShortcutModifiers(Constants::Modifier::control | Constants::Modifier::shift), controlShift);
    EXPECT_EQ(KeyModifiers::fromShortcutModifiers(Constants::Modifier::option).rawValue, KeyModifiers::option);
}

TEST(HotkeyManager, HandsOutIdsOnceAndRunsHandlersLater)
{
    FakeHotkeyGrabber grabber;
    // The refusal is stated in Qt's terms: control+Z must reach the grabber as Meta+Z, or the
    // registration below would not be refused.
    grabber.refuse(QKeyCombination(Qt::MetaModifier, Qt::Key_Z));
    HotkeyManager manager(grabber);

    int pressesN = 0;
    // registerHotkey returns an optional error, so a false result means success.
    EXPECT_FALSE(manager.registerHotkey(hotkey(KeyCode::n, KeyModifiers::control), [&] { ++pressesN; }));
    const auto refused = manager.registerHotkey(hotkey(KeyCode::z, KeyModifiers::control), [] {});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->errorDescription(),
              QString::fromUtf8("Failed to register hotkey: ⌃Z. It may conflict with another application."));
    EXPECT_FALSE(manager.registerHotkey(hotkey(KeyCode::s, KeyModifiers::control), [] {}));
    EXPECT_EQ(manager.registeredIDs(), (QList<std::uint32_t>{1, 3}));  // the refused one used up id 2

    // A press is answered at once; the handler runs on a later turn of the loop.
    EXPECT_EQ(manager.handleHotKeyEvent(1), HotkeyManager::PressResult::handled);
    // Still zero because the event call only queued the handler. The wait below lets the loop run
    // it.
    EXPECT_EQ(pressesN, 0);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return pressesN == 1; }));
    grabber.press(1);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return pressesN == 2; }));
    // Id 2 went to the refused registration, so there is no handler behind it.
    EXPECT_EQ(manager.handleHotKeyEvent(2), HotkeyManager::PressResult::notHandled);

    manager.unregisterAll();
    EXPECT_TRUE(grabber.grabs().isEmpty());
    EXPECT_EQ(manager.handleHotKeyEvent(1), HotkeyManager::PressResult::notHandled);
    EXPECT_FALSE(manager.registerHotkey(hotkey(KeyCode::n, KeyModifiers::control), [] {}));
    // Numbering goes on after unregisterAll instead of restarting at 1, so a press that still
    // carries an old id cannot run the new handler.
    EXPECT_EQ(manager.registeredIDs(), (QList<std::uint32_t>{4}));
}

TEST(HotkeyManager, TeardownWithdrawsItsGrabs)
{
    FakeHotkeyGrabber grabber;
    {
        // The inner scope destroys the manager while the grabber lives on, so the grabs can be
        // counted after the destructor has run.
        HotkeyManager manager(grabber);
        manager.registerHotkey(hotkey(KeyCode::l, KeyModifiers::control), [] {});
        EXPECT_EQ(grabber.grabs().size(), 1);
    }
    EXPECT_TRUE(grabber.grabs().isEmpty());
}

TEST(HotkeyBinding, TheNineGlobalShortcutsConvert)
{
    const struct { const Constants::Shortcut* shortcut; const char* description; } table[] = {
        {&Constants::Shortcut::newCapture, "⌃N"}, {&Constants::Shortcut::delayedCapture, "⌃⇧N"},
        {&Constants::Shortcut::restoreLast, "⌃Z"}, {&Constants::Shortcut::saveCurrent, "⌃S"},
        {&Constants::Shortcut::closeCurrent, "⌃W"}, {&Constants::Shortcut::copyCurrent, "⌃⇧C"},
        {&Constants::Shortcut::lockCurrent, "⌃L"}, {&Constants::Shortcut::findPelloquins, "⌃F"},
        {&Constants::Shortcut::ocrSelectText, "⌃⇧T"},
    };
    for (const auto& row : table) {
        const auto hotkey = asHotkey(*row.shortcut);
        // An assertion, because the lines below dereference the result.
        ASSERT_TRUE(hotkey) << row.description;
        EXPECT_EQ(hotkey->description(), QString::fromUtf8(row.description));
        EXPECT_TRUE(hotkey->keyCombination().keyboardModifiers().testFlag(Qt::MetaModifier)) << row.description;
    }
    // The comma has no key code, so the whole conversion fails although its modifier is a known
    // one.
    EXPECT_EQ(asHotkey(Constants::Shortcut{",", Constants::Modifier::command}), std::nullopt);
}
