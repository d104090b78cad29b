/*
 * Compares the shortcut table, its translation to desktop keys and a handful of constants with
 * values written out by hand. The shortcut entries are walked in order against a literal table, as
 * design symbols and as portable key sequences, and then checked for clashes within each form. The
 * KeyMapping tests take the same modifiers and shortcuts on to Qt flags, X11 masks and key grabs,
 * with a lookup function standing in for the keyboard. The last test only computes folder paths
 * and then looks at the disk, so it relies on those folders not existing beforehand.
 */
#include "Core/Constants.h"
#include "Core/Theme.h"
#include "Platform/KeyMapping.h"
#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

using Constants::Modifier;
using Constants::Shortcut;

namespace {

// Row i is compared with entry i of Shortcut::allEntries(), so adding, removing or moving a
// shortcut there needs the same change here.
struct Row {
    const char* name;
    const char* display;   // the design's symbols
    const char* sequence;  // this desktop's keys, QKeySequence::PortableText
};

// The whole shortcut table in declaration order.
const Row table[] = {
    {"pen", "⌃P", "Meta+P"},
    {"highlighter", "⌃H", "Meta+H"},
    {"eraser", "⌃E", "Meta+E"},
    {"text", "⌃T", "Meta+T"},
    {"blur", "⌃B", "Meta+B"},
    {"crop", "⌃X", "Meta+X"},
    {"lockDisplay", "⌃D", "Meta+D"},
    {"move", "⌃⌥M", "Meta+Alt+M"},
    {"ghostMode", "⌃⌥G", "Meta+Alt+G"},
    {"stickyNote", "⌃J", "Meta+J"},
    {"colorPicker", "⌃I", "Meta+I"},
    {"ruler", "⌃R", "Meta+R"},
    {"grayscale", "⌃G", "Meta+G"},
    {"newCapture", "⌃N", "Meta+N"},
    {"saveCurrent", "⌃S", "Meta+S"},
    {"copyImage", "⌃C", "Meta+C"},
    {"copyCurrent", "⌃⇧C", "Meta+Shift+C"},
    {"closeCurrent", "⌃W", "Meta+W"},
    {"hideCurrent", "", ""},
    {"lockCurrent", "⌃L", "Meta+L"},
    {"ocrSelectText", "⌃⇧T", "Meta+Shift+T"},
    {"preferences", "⌘,", "Ctrl+,"},
    {"hideApp", "⌘H", "Ctrl+H"},
    {"hideOthers", "⌥⌘H", "Ctrl+Alt+H"},
    {"undo", "⌘Z", "Ctrl+Z"},
    {"redo", "⇧⌘Z", "Ctrl+Shift+Z"},
    {"cut", "⌘X", "Ctrl+X"},
    {"copy", "⌘C", "Ctrl+C"},
    {"paste", "⌘V", "Ctrl+V"},
    {"textBold", "⌘B", "Ctrl+B"},
    {"textUnderline", "⌘U", "Ctrl+U"},
    {"textStrikethrough", "⇧⌘X", "Ctrl+Shift+X"},
    {"hideAll", "⌃⇧H", "Meta+Shift+H"},
    {"unhideAll", "⌃⇧ ", "Meta+Shift+Space"},
    {"closeAll", "⌃⇧W", "Meta+Shift+W"},
    {"saveAll", "⌃⇧S", "Meta+Shift+S"},
    {"restoreAll", "⌃⇧Z", "Meta+Shift+Z"},
    {"clearCached", "⌃⇧\b", "Meta+Shift+Backspace"},
    {"findPelloquins", "⌃F", "Meta+F"},
    {"delayedCapture", "⌃⇧N", "Meta+Shift+N"},
    {"quit", "⌃⇧Q", "Meta+Shift+Q"},
    {"restoreLast", "⌃Z", "Meta+Z"},
};

}  // namespace

TEST(Shortcuts, TableDisplaysAndMapsEveryEntry)
{
    const auto entries = Shortcut::allEntries();
    // This must stop the test on a mismatch: the loop indexes table by the entry count, and a
    // longer entry list would read past its end.
    ASSERT_EQ(entries.size(), std::size(table));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Row& row = table[i];
        const Shortcut& shortcut = *entries[i].shortcut;
        EXPECT_STREQ(entries[i].name, row.name);
        EXPECT_EQ(shortcut.displayString(), QString::fromUtf8(row.display)) << row.name;
        // PortableText does not change with the language or platform, whereas NativeText would
        // make the expected strings depend on loaded translations.
        EXPECT_EQ(KeyMapping::toKeySequence(shortcut).toString(QKeySequence::PortableText),
                  QString::fromUtf8(row.sequence))
            << row.name;
    }
    // The display string is upper-cased, so the table cannot show the stored case. Redo holds a
    // capital Z, which the keysym test below relies on.
    EXPECT_EQ(Shortcut::redo.key, "Z");
    EXPECT_EQ(Shortcut::clearCached.key, QString(QChar(0x0008)));
    EXPECT_TRUE(Shortcut::hideCurrent.key.isEmpty());
    EXPECT_TRUE(Shortcut::hideCurrent.modifiers == Constants::Modifiers());
}

TEST(Shortcuts, NoTwoEntriesCollideBeforeOrAfterMapping)
{
    // The two forms are tracked apart because distinct design shortcuts could still map to the
    // same desktop keys.
    QSet<QString> designKeys, desktopKeys;
    for (const Shortcut::Entry& entry : Shortcut::allEntries()) {
        // An entry without a key has an empty sequence by design and would fail the non-empty
        // check below.
        if (entry.shortcut->key.isEmpty())
            continue;
        // The key in its stored case is followed by the modifier bits as a number: redo, with
        // shift (131072) and command (1048576), becomes "Z1179648".
        const QString design = entry.shortcut->key + QString::number(entry.shortcut->modifiers.toInt());
        EXPECT_FALSE(designKeys.contains(design)) << entry.name;
        designKeys.insert(design);
        const QString desktop = KeyMapping::toKeySequence(*entry.shortcut).toString(QKeySequence::PortableText);
        EXPECT_FALSE(desktop.isEmpty()) << entry.name;
        EXPECT_FALSE(desktopKeys.contains(desktop)) << entry.name;
        desktopKeys.insert(desktop);
    }
}

TEST(Shortcuts, DisplayOrderIsFixedWhateverOrderTheFlagsCameIn)
{
    const Shortcut a{"k", Modifier::command | Modifier::shift | Modifier::option | Modifier::control};
    const Shortcut b{"k", Modifier::control | Modifier::option | Modifier::shift | Modifier::command};
    EXPECT_EQ(a.displayString(), "⌃⌥⇧⌘K");
    EXPECT_EQ(b.displayString(), a.displayString());
    // Bits outside the four modifiers are ignored; full Unicode upper-casing applies.
    const Shortcut other{"ß", Constants::Modifiers::fromInt(1 << 16) | Modifier::shift};
    // One key letter can give two in the display: upper-casing the whole string turns ß into SS,
    // which a character-by-character conversion could not do. Bit 16 adds no symbol.
    EXPECT_EQ(other.displayString(), "⇧SS");
    EXPECT_EQ(int(Modifier::shift), 1 << 17);
    EXPECT_EQ(int(Modifier::command), 1 << 20);
}

TEST(KeyMapping, ModifiersMapToTheDesktopsKeys)
{
    const struct {
        Constants::Modifiers modifiers;
        Qt::KeyboardModifiers qt;
        // The bits add up: control with shift gives 64 + 1 = 65, and command with option gives 4 +
        // 8 = 12.
        std::uint16_t x11;  // Shift 1, Control 4, Mod1 (Alt) 8, Mod4 (Super) 64
    } cases[] = {
        {{}, {}, 0},
        {Modifier::command, Qt::ControlModifier, 4},
        {Modifier::control, Qt::MetaModifier, 64},
        {Modifier::option, Qt::AltModifier, 8},
        {Modifier::shift, Qt::ShiftModifier, 1},
        {Modifier::control | Modifier::shift, Qt::MetaModifier | Qt::ShiftModifier, 65},
        {Modifier::command | Modifier::option, Qt::ControlModifier | Qt::AltModifier, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyMapping::qtModifiers(c.modifiers), c.qt) << c.modifiers.toInt();
        EXPECT_EQ(KeyMapping::x11ModifierMask(c.modifiers), c.x11) << c.modifiers.toInt();
    }
}

TEST(KeyMapping, GlobalHotkeysBecomeKeysymGrabs)
{
    // A keyboard where each keysym sits on keycode (keysym & 0xff) + 8.
    const KeyMapping::KeycodeLookup lookup = [](std::uint32_t keysym) -> std::optional<std::uint8_t> {
        // Capitals are refused on purpose: a mapping that passed on 'Z' for redo instead of 'z'
        // would find no keycode and so no grab.
        if (keysym == 0xff08 || (keysym >= 0x20 && keysym <= 0x7e && !(keysym >= 'A' && keysym <= 'Z')))
            return std::uint8_t((keysym & 0xff) + 8);
        return std::nullopt;
    };
    // Masks follow the X11 bits above, so redo's command and shift give 4 + 1 = 5.
    const struct { const Shortcut* shortcut; std::uint32_t keysym; std::uint16_t mask; } cases[] = {
        {&Shortcut::newCapture, 'n', 64},       {&Shortcut::saveCurrent, 's', 64},
        {&Shortcut::copyCurrent, 'c', 65},      {&Shortcut::closeCurrent, 'w', 64},
        {&Shortcut::lockCurrent, 'l', 64},      {&Shortcut::ocrSelectText, 't', 65},
        {&Shortcut::findPelloquins, 'f', 64},   {&Shortcut::delayedCapture, 'n', 65},
        {&Shortcut::restoreLast, 'z', 64},      {&Shortcut::redo, 'z', 5},  // upper-case key: lower-case keysym
        {&Shortcut::clearCached, 0xff08, 65},   {&Shortcut::unhideAll, ' ', 65},
        {&Shortcut::preferences, ',', 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyMapping::x11Keysym(c.shortcut->key), c.keysym) << c.shortcut->displayString().toStdString();
        const auto grab = KeyMapping::toX11KeyGrab(*c.shortcut, lookup);
        // Dereferencing an empty optional is undefined, so a missing grab ends the test here.
        ASSERT_TRUE(grab.has_value()) << c.shortcut->displayString().toStdString();
        // For newCapture, 'n' is 0x6e, so the keycode is 0x6e + 8 = 118. For clearCached only the
        // low byte of 0xff08 counts, giving 8 + 8 = 16. The outer parentheses keep the macro from
        // splitting the braces at the comma.
        EXPECT_EQ(*grab, (KeyMapping::X11KeyGrab{std::uint8_t((c.keysym & 0xff) + 8), c.mask}));
    }
    // No key, a key the keyboard lacks, and a key with no keysym give no grab.
    EXPECT_FALSE(KeyMapping::toX11KeyGrab(Shortcut::hideCurrent, lookup));
    // This character lies above 0x7e, where the lookup's accepted range ends.
    EXPECT_FALSE(KeyMapping::toX11KeyGrab(Shortcut{"é", Modifier::control}, lookup));
    EXPECT_FALSE(KeyMapping::toX11KeyGrab(Shortcut{"ab", Modifier::control}, lookup));
    // A default-built lookup holds nothing to call, so the result must be no grab rather than a
    // call through it.
    EXPECT_FALSE(KeyMapping::toX11KeyGrab(Shortcut::newCapture, KeyMapping::KeycodeLookup()));
}

TEST(KeyMapping, DisplayTextNamesTheDesktopsKeys)
{
    EXPECT_EQ(KeyMapping::displayText(Shortcut::newCapture), "Super+N");
    EXPECT_EQ(KeyMapping::displayText(Shortcut::move), "Super+Alt+M");
    EXPECT_EQ(KeyMapping::displayText(Shortcut::undo), "Ctrl+Z");
    EXPECT_EQ(KeyMapping::displayText(Shortcut::hideCurrent), "");
    EXPECT_TRUE(KeyMapping::toKeySequence(Shortcut::hideCurrent).isEmpty());
    // The stored key is a raw control character, which must be replaced by readable text before
    // anyone sees it.
    EXPECT_FALSE(KeyMapping::displayText(Shortcut::clearCached).contains(QChar(0x0008)));
}

TEST(Constants, ToolDefaultsAndZoomSteps)
{
    EXPECT_EQ(Constants::defaultPenColor(), "#000000");
    EXPECT_EQ(Constants::defaultHighlighterColor(), "#FFFF00");
    // The same defaults are also held in Theme, and these two checks keep both places in step.
    EXPECT_EQ(Constants::defaultPenColor(), Theme::Colors::penDefault);
    EXPECT_EQ(Constants::defaultHighlighterColor(), Theme::Colors::highlighterDefault);
    EXPECT_EQ(Constants::defaultHighlighterOpacity, 0.5);
    EXPECT_EQ(Constants::penSizes, (std::array<double, 3>{2, 4, 8}));
    EXPECT_EQ(Constants::highlighterSizes, (std::array<double, 3>{12, 18, 24}));
    // Exact comparison works because each of these steps has an exact binary form.
    EXPECT_EQ(Constants::zoomLevels, (std::array<double, 5>{0.5, 1.0, 1.5, 2.0, 3.0}));
    EXPECT_EQ(Constants::appName, "Pelloquin");
    EXPECT_EQ(Constants::bundleIdentifier(), "com.pelloquin.app");
}

TEST(Constants, FoldersAreComputedAndNeverCreated)
{
    const QString cache = Constants::cacheURL();
    EXPECT_TRUE(cache.endsWith("/Pelloquin/Cache")) << cache.toStdString();
    EXPECT_EQ(cache, XdgPaths::appDataDir() + "/Cache");
    EXPECT_EQ(Constants::cacheURL(), cache);
    EXPECT_EQ(Constants::logsURL(), XdgPaths::logsDir());
    // Asking for the path several times above must not have made the folder. A data folder where
    // the cache already exists fails here too.
    EXPECT_FALSE(QFileInfo::exists(cache));
    EXPECT_FALSE(QFileInfo::exists(Constants::applicationSupportURL()));
}
