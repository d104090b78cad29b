/*
 * Pins the colours offered by the pen, highlighter and sticky note menus, and the way their names
 * are chosen. The first test compares each list entry by entry, order included, and ties the
 * default colours to the first entries. The second writes a small French table to a temporary
 * folder, selects that language through the settings, and follows the lookup from a colour's key
 * to the translated text or back to the English name.
 */
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/StickyNotePalette.h"
#include "Core/Theme.h"
#include "Core/ToolPalette.h"
#include "Platform/PreferencesStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Entry {
    const char* key;
    const char* name;
    const char* hex;
};

// The sizes are compared first and a mismatch returns, so at() stays within the list. The index is
// raised before the checks, so failure messages count colours from 1.
void expectPalette(const QList<PaletteColor>& palette, std::initializer_list<Entry> expected, const char* which)
{
    ASSERT_EQ(palette.size(), qsizetype(expected.size())) << which;
    int i = 0;
    for (const Entry& e : expected) {
        const PaletteColor& color = palette.at(i++);
        EXPECT_EQ(color.localizationKey(), QString::fromLatin1(e.key)) << which << " " << i;
        EXPECT_EQ(color.fallbackName(), QString::fromLatin1(e.name)) << which << " " << i;
        EXPECT_EQ(color.hex(), QString::fromLatin1(e.hex)) << which << " " << i;
    }
}

}  // namespace

TEST(Palettes, HoldTheirColoursInMenuOrder)
{
    // A key names a text, not a shade: color_orange is #FF9500 here and #FFA500 for the
    // highlighter, so both share one translation.
    expectPalette(ToolPalette::pen(),
                  {{"color_black", "Black", "#000000"}, {"color_red", "Red", "#FF3B30"},
                   {"color_blue", "Blue", "#007AFF"}, {"color_green", "Green", "#34C759"},
                   {"color_orange", "Orange", "#FF9500"}},
                  "pen");
    expectPalette(ToolPalette::highlighter(),
                  {{"color_yellow", "Yellow", "#FFFF00"}, {"color_pink", "Pink", "#FF69B4"},
                   {"color_cyan", "Cyan", "#00FFFF"}, {"color_lime", "Lime", "#00FF00"},
                   {"color_orange", "Orange", "#FFA500"}},
                  "highlighter");
    expectPalette(StickyNotePalette::menu(),
                  {{"color_select_yellow", "Yellow", "#FFEB3B"}, {"color_select_pink", "Pink", "#FF4081"},
                   {"color_select_cyan", "Cyan", "#00E5FF"}, {"color_select_green", "Green", "#76FF03"},
                   {"color_select_white", "White", "#FFFFFF"}},
                  "sticky menu");
    // Yellow and white match the short menu, but pink and green keep their keys with other hex
    // values. Copying entries from one list to the other would change colours.
    expectPalette(StickyNotePalette::extended(),
                  {{"color_select_yellow", "Yellow", "#FFEB3B"}, {"color_select_pink", "Pink", "#F48FB1"},
                   {"color_blue", "Blue", "#81D4FA"}, {"color_select_green", "Green", "#A5D6A7"},
                   {"color_select_white", "White", "#FFFFFF"}, {"color_purple", "Purple", "#E1BEE7"},
                   {"color_orange", "Orange", "#FFCC80"}},
                  "sticky extended");
    // The defaults must equal the first entries; reordering a palette means changing its default
    // too.
    EXPECT_EQ(ToolPalette::pen().first().hex(), Theme::Colors::penDefault);
    EXPECT_EQ(ToolPalette::highlighter().first().hex(), Theme::Colors::highlighterDefault);
    EXPECT_EQ(StickyNotePalette::defaultHex, StickyNotePalette::menu().first().hex());
    EXPECT_EQ(StickyNotePalette::defaultHex, StickyNotePalette::extended().first().hex());
}

TEST(Palettes, NameColoursInTheChosenLanguageElseInEnglish)
{
    QTemporaryDir tables;
    QFile fr(tables.path() + "/fr.json");
    ASSERT_TRUE(fr.open(QIODevice::WriteOnly));
    // No text for lime; pink's text differs from its key only in case.
    fr.write(QJsonDocument(QJsonObject{{"color_orange", "Orange vif"}, {"color_pink", "COLOR_PINK"},
                                       {"color_select_white", "color_select_white"}})
                 .toJson());
    // Closing flushes the buffered text, so the language manager finds a complete table.
    fr.close();
    QTemporaryDir prefs;
    PreferencesStore store(prefs.path() + "/prefs.json");
    AppSettings settings(store);
    settings.setAppLanguage("fr");
    const LanguageManager languages(settings, tables.path());

    const auto& pen = ToolPalette::pen();
    const auto& highlighter = ToolPalette::highlighter();
    // The table has no entry for lime, so the English name is used.
    EXPECT_EQ(highlighter.at(3).displayName(languages), "Lime");
    EXPECT_EQ(pen.at(4).displayName(languages), "Orange vif");
    EXPECT_EQ(highlighter.at(4).displayName(languages), "Orange vif");
    EXPECT_NE(pen.at(4).hex(), highlighter.at(4).hex());
    // A text counts as untranslated only when it equals its key exactly; capitals make it a real
    // translation.
    EXPECT_EQ(highlighter.at(1).displayName(languages), "COLOR_PINK");
    // Here the text is the key itself, which is treated as missing and gives the English name.
    EXPECT_EQ(StickyNotePalette::menu().at(4).displayName(languages), "White");
    // A colour without a key has nothing to look up and shows its own name.
    EXPECT_EQ(PaletteColor(std::nullopt, "Teal", "#008080").displayName(languages), "Teal");
}
