// One sticky note on the offscreen platform: its look, its menu and check
// marks, character formatting and sizes, list styles and Return in a list.
#include "Annotation/RtfWriter.h"
#include "Core/ColorHex.h"
#include "Platform/Desktop.h"
#include "UI/ColorPaletteView.h"
#include "UI/StickyNoteView.h"
#include "UI/StickyNoteWindow.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Gives each test a fresh note on a fake 1440 × 900 screen. setText and select put the editor into
// a known state, a call on the note changes it, and formatAt, all or checkedItems read the
// outcome. Positions are QTextCursor positions, counted in UTF-16 units, so an emoji such as
// U+1F600 takes two.
class StickyNote : public ::testing::Test {
protected:
    // Declared before the note, which is given its address: members are built in this order and
    // destroyed in reverse, so the desktop outlives the note.
    Desktop desktop{QList<Desktop::QtScreen>{{1, QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 1.0, "fake"}}};
    StickyNoteWindow note{GlobalPoint{300, 200}, &desktop};

    QTextEdit& text() { return *note.textView(); }
    QTextDocument& document() { return *text().document(); }

    // Replaces the text; each piece is [text, bold?, underline?, italic?].
    struct Piece {
        QString text;
        bool bold = false;
        bool underline = false;
        bool italic = false;
    };
    // Clearing first also drops the editor's undo history. Every piece then sets its weight,
    // underline and italic explicitly, so that it inherits nothing from the piece before it. The
    // 16 pixels are the size a new note types in.
    void setText(const QList<Piece>& pieces)
    {
        text().clear();
        QTextCursor cursor(&document());
        for (const Piece& piece : pieces) {
            QTextCharFormat format;
            format.setProperty(QTextFormat::FontPixelSize, 16);
            format.setFontWeight(piece.bold ? QFont::Bold : QFont::Normal);
            format.setFontUnderline(piece.underline);
            format.setFontItalic(piece.italic);
            cursor.insertText(piece.text, format);
        }
    }
    // Selects from..to, with `to` exclusive and the insertion point at that end. The cursor built
    // here is only a copy, so the editor's selection changes only once setTextCursor hands it
    // back.
    void select(int from, int to)
    {
        QTextCursor cursor(&document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        text().setTextCursor(cursor);
    }
    void placeCursor(int at) { select(at, at); }
    // charFormat() describes the character before the cursor, so the cursor goes one past
    // `position`: formatAt(0) puts it at 1 and reads the first character.
    QTextCharFormat formatAt(int position)
    {
        QTextCursor cursor(&document());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
    // Any weight above Medium counts as bold, so a DemiBold face passes as well.
    bool boldAt(int position) { return formatAt(position).fontWeight() > QFont::Medium; }
    // Every character from..to (exclusive) answers `test`.
    bool all(int from, int to, const std::function<bool(int)>& test)
    {
        // Stops at the first failure; an empty range answers true.
        for (int i = from; i < to; ++i)
            if (!test(i))
                return false;
        return true;
    }
    // An item's title, without the key's label the menu shows after a tab.
    static QString shownTitle(const QAction* item) { return item->text().section(u'\t', 0, 0); }
    // Returns the first item with this title, or null when there is none, so a misspelt title
    // crashes the test at the caller.
    QAction* menuItem(const QString& title)
    {
        for (QAction* item : note.noteMenu()->actions())
            if (shownTitle(item) == title)
                return item;
        return nullptr;
    }
    QStringList checkedItems()
    {
        // Check marks are brought up to date by this call, not by each change to the note; without
        // it the list would show an earlier state. The titles come back in menu order, which the
        // comparisons rely on.
        note.menuNeedsUpdate();
        QStringList checked;
        for (QAction* item : note.noteMenu()->actions())
            if (item->isChecked())
                checked << shownTitle(item);
        return checked;
    }
};

}  // namespace

TEST_F(StickyNote, ANewNoteIsAnEmptyYellowSquareWithTheCheckMarksOfItsState)
{
    EXPECT_EQ(note.frame(), GlobalRect(300, 200, 220, 220));
    EXPECT_EQ(ColorHex::hexString(note.noteColor()), QStringLiteral("#FFEB3B"));
    EXPECT_TRUE(note.plainText().isEmpty());
    EXPECT_FALSE(note.closeButton()->isVisible());
    EXPECT_EQ(note.minimumSize(), QSize(120, 120));
    EXPECT_EQ(text().currentCharFormat().intProperty(QTextFormat::FontPixelSize), 16);
    // Small is checked although the text is 16 points until a size is chosen.
    EXPECT_EQ(checkedItems(), QStringList({"Small", "None", "Yellow"}));

    // Headings are recognised as items that are disabled but are not separators, so a command that
    // became disabled would be counted here too.
    QStringList headings;
    for (QAction* item : note.noteMenu()->actions())
        if (!item->isSeparator() && !item->isEnabled())
            headings << item->text();
    EXPECT_EQ(headings.size(), 4) << headings.join(", ").toStdString();
    EXPECT_EQ(menuItem("Bold")->shortcut().toString(), QStringLiteral("Ctrl+B"));
    EXPECT_EQ(menuItem("Strikethrough")->shortcut().toString(), QStringLiteral("Ctrl+Shift+X"));
}

// The sheet's outline with the cut corner, and the window cut to it.
TEST_F(StickyNote, TheSheetHasItsCornerCutAndFolded)
{
    // These are widget coordinates, with y growing downwards, so the cut is at the bottom right.
    // It runs from (200, 220) to (220, 200), which puts points with x + y above 420 outside: 218 +
    // 218 = 436 is cut away, 195 + 215 = 410 is kept.
    const QSizeF size(220, 220);
    EXPECT_EQ(StickyNoteView::sheetPolygon(size), QPolygonF({{0, 220}, {200, 220}, {220, 200}, {220, 0}, {0, 0}}));
    EXPECT_EQ(StickyNoteView::foldPolygon(size), QPolygonF({{200, 220}, {220, 200}, {200, 200}}));
    EXPECT_EQ(StickyNoteView::foldColor(QColor(0xFF, 0xEB, 0x3B)), QColor::fromRgbF(0.75f, 0xEB / 255.0f * 0.75f, 0x3B / 255.0f * 0.75f));
    EXPECT_FALSE(note.mask().contains(QPoint(218, 218))) << "the cut corner is outside the window's shape";
    EXPECT_TRUE(note.mask().contains(QPoint(195, 215)));

    note.show();
    note.selectColor(QStringLiteral("#00E5FF"));
    const QImage shown = note.grab().toImage();
    // (100, 6) lies on the plain sheet near the top. The pixel tested next, (205, 212), lies in
    // the fold: both coordinates exceed 200 and their sum, 417, is still below 420.
    EXPECT_EQ(shown.pixelColor(100, 6), QColor(0x00, 0xE5, 0xFF));
    // The fold is the sheet's colour at three quarters: 0xE5 x 0.75 = 171.75
    // and 0xFF x 0.75 = 191.25, rounded.
    EXPECT_EQ(shown.pixelColor(205, 212), QColor(0x00, 0xAC, 0xBF));
    note.hide();
}

TEST_F(StickyNote, BoldIsRemovedOnlyWhenAllTheSelectionIsBold)
{
    // Characters 0 to 5 are plain and 6 to 9 bold. The first toggle therefore meets a mixed
    // selection and adds bold everywhere; only the second, finding all ten bold, removes it.
    setText({{"plain "}, {"bold", true}});
    select(0, 10);
    note.toggleBold();
    EXPECT_TRUE(all(0, 10, [&](int i) { return boldAt(i); }));
    note.toggleBold();
    EXPECT_TRUE(all(0, 10, [&](int i) { return !boldAt(i); }));
    // One change, one undo step.
    document().undo();
    EXPECT_TRUE(all(0, 10, [&](int i) { return boldAt(i); }));
}

TEST_F(StickyNote, UnderlineIsRemovedAsSoonAsAnyOfTheSelectionHasIt)
{
    // The opposite of the bold rule: 0 to 4 are underlined and 5 to 10 are not, and this mixed
    // selection loses its underline. The next toggle finds none left and underlines all eleven.
    setText({{"under", false, true}, {" plain"}});
    select(0, 11);
    note.toggleUnderline();
    EXPECT_TRUE(all(0, 11, [&](int i) { return !formatAt(i).fontUnderline(); }));
    note.toggleUnderline();
    EXPECT_TRUE(all(0, 11, [&](int i) { return formatAt(i).fontUnderline(); }));
    note.toggleStrikethrough();
    EXPECT_TRUE(all(0, 11, [&](int i) { return formatAt(i).fontStrikeOut(); }));
}

TEST_F(StickyNote, ItalicFollowsTheFirstSelectedCharacter)
{
    // Only the first of the eight characters is italic, yet that one decides: the toggle removes
    // italic instead of spreading it to the other seven.
    setText({{"i", false, false, true}, {"upright"}});
    select(0, 8);
    note.toggleItalic();
    EXPECT_TRUE(all(0, 8, [&](int i) { return !formatAt(i).fontItalic(); }));

    // A family that names itself oblique counts as italic.
    setText({{"slanted"}});
    // From here on this cursor hides the fixture's all() helper, so the last check reads a single
    // character through formatAt.
    QTextCursor all(&document());
    all.select(QTextCursor::Document);
    QTextCharFormat oblique;
    oblique.setFontFamilies({QStringLiteral("DejaVu Sans Oblique")});
    // Merging changes the family alone. The italic flag stays off, so the note can only learn of
    // the slant from the family's name.
    all.mergeCharFormat(oblique);
    select(0, 7);
    note.toggleItalic();
    EXPECT_FALSE(formatAt(0).fontItalic()) << "already italic by its name: nothing to add";
}

// With no selection a toggle changes what is typed next.
TEST_F(StickyNote, TogglesWithoutASelectionFormatTheTextTypedNext)
{
    // A toggle without a selection changes the editor's current character format, which the
    // following key presses take up. The first four characters are typed between the two toggles
    // and come out bold, the next five after the second one.
    text().setFocus();
    note.toggleBold();
    QTest::keyClicks(&text(), QStringLiteral("bold"));
    note.toggleBold();
    QTest::keyClicks(&text(), QStringLiteral("plain"));
    EXPECT_EQ(note.plainText(), QStringLiteral("boldplain"));
    EXPECT_TRUE(all(0, 4, [&](int i) { return boldAt(i); }));
    EXPECT_TRUE(all(4, 9, [&](int i) { return !boldAt(i); }));
}

TEST_F(StickyNote, ASizeAppliesToTheWholeNoteAndKeepsEachRunsFace)
{
    setText({{"plain "}, {"bold", true}});
    // Nothing is selected here, which shows that a size does not depend on the selection, unlike
    // the toggles. Only the pixel size changes: character 7 stays bold and character 0 stays
    // plain, and text typed next gets the new size as well.
    placeCursor(10);
    // The setter takes a QVariant, so the enum value must be wrapped. A string holding the size's
    // name is a different type and is ignored, as the end of this test shows.
    note.setFontSize(QVariant::fromValue(FontSize::large));
    EXPECT_TRUE(all(0, 10, [&](int i) { return formatAt(i).intProperty(QTextFormat::FontPixelSize) == 19; }));
    EXPECT_TRUE(boldAt(7));
    EXPECT_FALSE(boldAt(0));
    EXPECT_EQ(text().currentCharFormat().intProperty(QTextFormat::FontPixelSize), 19);
    EXPECT_TRUE(checkedItems().contains(QStringLiteral("Large")));

    note.setFontSize(QVariant::fromValue(FontSize::small));
    EXPECT_EQ(formatAt(0).intProperty(QTextFormat::FontPixelSize), 11);
    note.setFontSize(QStringLiteral("large"));  // not a size: ignored
    EXPECT_EQ(note.fontSize(), FontSize::small);
}

// The list tables: prefixes are replaced line by line, the insertion point
// stays at the same character, and (unlike a plain rewrite) every other
// format is kept, in one undo step.
TEST_F(StickyNote, ListStylesReplaceOnlyThePrefixesLineByLine)
{
    struct Case {
        const char* name;
        QString before;
        ListStyle style;
        // Both insertion points count UTF-16 units. In the emoji case, 3 is the place after x (two
        // units for the emoji, one for x), and the new "1. " moves it to 6.
        int cursor;
        QString after;
        int cursorAfter;
    };
    // The prefix is two units long, so a cursor at 0 ends at 2 once a bullet is put before it.
    const QString b = QStringLiteral("\u2022 ");
    // A cursor moves by the prefixes removed and added up to its own line. In "7. x" it stands at
    // 4, loses three and gains two: 3. Between d and e it stands at 5 and passes two new bullets:
    // 9. A cursor inside an old prefix goes to the start of the line's text, so "1. a" with the
    // cursor at 0 ends at 3. A number counts as a prefix only with white space after the full
    // stop, hence "1.x" keeps its "1.".
    const QList<Case> cases = {
        {"numbered", "a\n\nb", ListStyle::numbered, 0, "1. a\n2. \n3. b", 3},
        {"bullet", "a\n\nb", ListStyle::bullet, 0, b + "a\n" + b + "\n" + b + "b", 2},
        {"none", b + "a\n" + b + "\n" + b + "b", ListStyle::none, 0, "a\n\nb", 0},
        {"number becomes bullet", "7. x", ListStyle::bullet, 4, b + "x", 3},
        {"number with a tab", "12.\tx", ListStyle::none, 5, "x", 1},
        {"no white space after the full stop", "1.x", ListStyle::bullet, 0, b + "1.x", 2},
        {"two bullets lose one", b + b + "x", ListStyle::none, 0, b + "x", 0},
        {"empty note", "", ListStyle::bullet, 0, b, 2},
        {"cursor between d and e", "abc\ndef", ListStyle::bullet, 5, b + "abc\n" + b + "def", 9},
        {"cursor inside the old prefix", b + "abc", ListStyle::none, 1, "abc", 0},
        {"same style recounts", "1. a\n5. b", ListStyle::numbered, 0, "1. a\n2. b", 3},
        {"emoji before the cursor", QString::fromUtf8("\U0001F600x\ny"), ListStyle::numbered, 3, QString::fromUtf8("1. \U0001F600x\n2. y"), 6},
        {"cursor beyond the text", "ab", ListStyle::bullet, 99, b + "ab", 4},
    };
    for (const Case& c : cases) {
        text().setPlainText(c.before);
        // QTextCursor refuses a position past the end and stays where it was, so the value is
        // limited first: 99 in "ab" becomes 2, and the bullet moves it to 4.
        placeCursor(std::min(c.cursor, int(c.before.size())));
        if (c.cursor > c.before.size()) {
            // An insertion point past the end is clamped to it.
            QTextCursor end(&document());
            end.movePosition(QTextCursor::End);
            text().setTextCursor(end);
        }
        note.setListStyle(QVariant::fromValue(c.style));
        EXPECT_EQ(note.plainText(), c.after) << c.name;
        EXPECT_EQ(text().textCursor().position(), c.cursorAfter) << c.name;
        EXPECT_EQ(note.listStyle(), c.style) << c.name;
    }
}

TEST_F(StickyNote, AListStyleKeepsTheFormattingAndIsOneUndoStep)
{
    setText({{"plain "}, {"bold", true}});
    // The bullet and its space take positions 0 and 1, so "plain " moves to 2 to 7 and "bold" to 8
    // to 11. Those are the ranges checked below.
    note.setListStyle(QVariant::fromValue(ListStyle::bullet));
    ASSERT_EQ(note.plainText(), QStringLiteral("\u2022 plain bold"));
    EXPECT_FALSE(boldAt(2));
    EXPECT_TRUE(all(8, 12, [&](int i) { return boldAt(i); })) << "bold words stay bold";
    document().undo();
    EXPECT_EQ(note.plainText(), QStringLiteral("plain bold"));

    note.setListStyle(QStringLiteral("bullet"));  // not a style: ignored
    EXPECT_EQ(note.plainText(), QStringLiteral("plain bold"));
}

// Return in a list starts the next line with the next bullet or number.
TEST_F(StickyNote, ReturnContinuesTheList)
{
    text().setPlainText(QStringLiteral("a\nb"));
    note.setListStyle(QVariant::fromValue(ListStyle::numbered));
    // The new line takes the number after that of the line the cursor is in. The following line is
    // not recounted, so "2. " appears twice until a list style is applied again.
    placeCursor(4);  // end of "1. a"
    QTest::keyClick(&text(), Qt::Key_Return);
    EXPECT_EQ(note.plainText(), QStringLiteral("1. a\n2. \n2. b")) << "later lines keep their numbers";

    text().setPlainText(QStringLiteral("\u2022 "));
    // Applying the style also moves the cursor from 0, where setPlainText leaves it, to behind the
    // prefix, so Return is pressed at the end of the line.
    note.setListStyle(QVariant::fromValue(ListStyle::bullet));
    QTest::keyClick(&text(), Qt::Key_Return);
    EXPECT_EQ(note.plainText(), QStringLiteral("\u2022 \n\u2022 ")) << "an empty item does not end the list";
    // The line break and the new bullet must go together; as two steps, the first undo would leave
    // an empty line without its bullet.
    document().undo();
    EXPECT_EQ(note.plainText(), QStringLiteral("\u2022 ")) << "Return is one undo step";

    text().setPlainText(QString::fromUtf8("\U0001F600"));
    note.setListStyle(QVariant::fromValue(ListStyle::numbered));
    // The end of the line: three units for "1. " and two for the emoji.
    placeCursor(5);
    QTest::keyClick(&text(), Qt::Key_Return);
    EXPECT_EQ(note.plainText(), QString::fromUtf8("1. \U0001F600\n2. "));

    // With no list style, Return must add a bare line break and no prefix.
    note.setListStyle(QVariant::fromValue(ListStyle::none));
    text().setPlainText(QStringLiteral("x"));
    placeCursor(1);
    QTest::keyClick(&text(), Qt::Key_Return);
    EXPECT_EQ(note.plainText(), QStringLiteral("x\n"));
}

TEST_F(StickyNote, TheMenuFollowsTheNotesStateAndValidatesOtherMenusItems)
{
    note.setListStyle(QVariant::fromValue(ListStyle::bullet));
    note.selectColor(QStringLiteral("#ff4081"));  // lower case marks the same row
    note.toggleLockToDisplay();
    // One mark for each group that has a state: size, list style and colour, then the display
    // lock.
    EXPECT_EQ(checkedItems(), QStringList({"Small", "Bullets", "Pink", "Lock to Display"}));
    EXPECT_EQ(ColorHex::hexString(note.noteColor()), QStringLiteral("#FF4081"));

    note.selectColor(42);  // not a colour string: nothing changes
    EXPECT_EQ(ColorHex::hexString(note.noteColor()), QStringLiteral("#FF4081"));

    // Bold's check mark follows the first selected character only.
    setText({{"b", true}, {"plain"}});
    select(0, 6);
    // The mark and the toggle follow different rules. Bold is checked here because "b" is bold,
    // although toggleBold on such a mixed selection would add bold to the rest rather than remove
    // it.
    EXPECT_TRUE(checkedItems().contains(QStringLiteral("Bold")));

    // Items of another menu that target the note (italic, the list styles).
    QAction italic, numbered;
    // The note recognises a foreign item by this property, not by its title. validateMenuItem sets
    // the item's check mark and returns whether the item applies, so the untagged one at the end
    // of this test is turned down.
    italic.setProperty(StickyNoteWindow::tagProperty, int(StickyNoteWindow::italic));
    numbered.setProperty(StickyNoteWindow::tagProperty, int(StickyNoteWindow::listNumbered));
    EXPECT_TRUE(note.validateMenuItem(&italic));
    EXPECT_FALSE(italic.isChecked());
    EXPECT_TRUE(note.validateMenuItem(&numbered));
    EXPECT_FALSE(numbered.isChecked());
    note.setListStyle(QVariant::fromValue(ListStyle::numbered));
    // The item does not follow the note by itself: its mark changes only when it is validated
    // again after the style has changed.
    note.validateMenuItem(&numbered);
    EXPECT_TRUE(numbered.isChecked());
    QAction other;
    EXPECT_FALSE(note.validateMenuItem(&other));
}

TEST_F(StickyNote, RtfDataReadsBackToTheSameTextAndFormatting)
{
    setText({{"plain "}, {"bold", true}, {" under", false, true}, {" it", false, false, true}});
    note.setListStyle(QVariant::fromValue(ListStyle::numbered));
    const std::optional<QByteArray> rtf = note.rtfData();
    ASSERT_TRUE(rtf);
    StickyNoteWindow copy(GlobalPoint{0, 0}, &desktop);
    ASSERT_TRUE(copy.restoreText(*rtf));
    EXPECT_EQ(copy.plainText(), note.plainText());
    // Equal plain text would not notice a lost bold or underline. Writing the copy out again and
    // comparing the RTF covers the formatting too.
    EXPECT_EQ(RtfWriter::write(*copy.textView()->document()).toStdString(), rtf->toStdString());
    EXPECT_FALSE(copy.restoreText("not rtf"));
    EXPECT_EQ(copy.plainText(), note.plainText()) << "unreadable data leaves the text";
}

TEST(ColorPalette, MarksTheSelectedColourAndTellsItsDelegate)
{
    // Declared before the palette, which later holds a pointer to it, so that it is destroyed
    // after the palette.
    struct Recorder : ColorPaletteDelegate {
        QStringList chosen;
        void colorPaletteDidSelectColor(const QString& hex) override { chosen << hex; }
    } recorder;
    ColorPaletteView palette;
    palette.resize(240, 36);
    // Buttons are 24 wide, start at 16 and follow each other every 30: 16 + 6 × 30 = 196. They are
    // centred vertically, (36 - 24) / 2 = 6, and in a view too low for them the offset goes
    // negative: (10 - 24) / 2 = -7.
    EXPECT_EQ(ColorPaletteView::rectForIndex(6, 36), QRectF(196, 6, 24, 24));
    EXPECT_EQ(ColorPaletteView::rectForIndex(0, 10), QRectF(16, -7, 24, 24));

    // Collects every marked index instead of the first, so two marks at once would show up.
    const auto selected = [&] {
        QList<int> indices;
        for (int i = 0; i < palette.buttons().size(); ++i)
            if (palette.isSelected(i))
                indices << i;
        return indices;
    };
    palette.setSelectedColorHex(QStringLiteral("#ffeb3b"));
    EXPECT_EQ(selected(), QList<int>({0}));
    // Index 0 is still marked when this starts, so a value that matches no button must also clear
    // the old mark. The comparison ignores case but needs the leading #.
    for (const char* none : {"#FF4081", "FFEB3B", ""}) {
        palette.setSelectedColorHex(QString::fromLatin1(none));
        EXPECT_TRUE(selected().isEmpty()) << none;
    }
    // No delegate is set yet, so the mark must not depend on one. The second click lands on the
    // button already marked and is still reported to the delegate.
    palette.buttons().at(5)->click();
    EXPECT_EQ(selected(), QList<int>({5}));
    palette.delegate = &recorder;
    palette.buttons().at(5)->click();
    EXPECT_EQ(recorder.chosen, QStringList({"#E1BEE7"}));
}

// Without a window manager to take the gesture (as here, offscreen) the note
// follows the pointer itself: the sheet moves it, an edge resizes it, never
// below 120 × 120.
TEST_F(StickyNote, WithoutAWindowManagerTheNoteMovesAndResizesItself)
{
    note.show();
    const auto press = [&](QPoint at, QEvent::Type type, Qt::MouseButtons buttons) {
        // Qt's convention for mouse events: a move names no button of its own but lists the held
        // ones, while a release names the button and no longer lists it. The global point is
        // computed from where the note stands at that moment, so after a move by (40, -30) the
        // release lies that much further on the screen; the frame expected below requires that the
        // release itself moves nothing.
        QMouseEvent event(type, QPointF(at), note.mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        // Delivered directly and handled before the call returns, so the frame can be read without
        // waiting.
        QApplication::sendEvent(&note, &event);
    };
    const auto gesture = [&](QPoint from, QPoint by) {
        press(from, QEvent::MouseButtonPress, Qt::LeftButton);
        press(from + by, QEvent::MouseMove, Qt::LeftButton);
        press(from + by, QEvent::MouseButtonRelease, Qt::NoButton);
    };
    gesture(QPoint(110, 9), QPoint(40, -30));
    EXPECT_EQ(note.frame(), GlobalRect(340, 230, 220, 220)) << "y grows upwards: dragged up is a larger y";
    // 218 is two pixels inside the right edge of a note 220 wide, close enough to take the edge
    // instead of the sheet: 220 + 50 = 270.
    gesture(QPoint(218, 110), QPoint(50, 0));
    EXPECT_EQ(note.frame().width, 270);
    // The edge has moved to 270, so the grip is now at 268. Dragging by -400 would give 270 - 400
    // = -130, and the width stops at the minimum of 120.
    gesture(QPoint(268, 110), QPoint(-400, 0));
    EXPECT_EQ(note.frame().width, 120);
    note.hide();
}
