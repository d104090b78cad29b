// Notes are stored as RTF written and read by our own code: every format a
// note can hold must survive the trip, and no file, however broken or
// hostile, may crash or hang the reader.
#include "Annotation/NoteListFormatter.h"
#include "Annotation/RtfReader.h"
#include "Annotation/RtfWriter.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// One character's format reduced to what a note keeps.
struct Look {
    bool bold = false, italic = false, underline = false, strike = false;
    // In pixels; 0 stands for a run that sets no pixel size.
    int size = 0;
    // 0 stands for no colour set. It can't be mistaken for black, because QColor::rgb() fills in
    // an opaque alpha and so gives 0xff000000 for black.
    QRgb color = 0;
    QString family;
    bool operator==(const Look&) const = default;
    std::string describe() const
    {
        // Each arg() fills the lowest marker still left, so the family goes last: a percent sign
        // in a font name can't be taken for a marker.
        return QStringLiteral("b%1 i%2 u%3 s%4 size %5 color %6 family '%7'")
            .arg(bold).arg(italic).arg(underline).arg(strike).arg(size).arg(color, 0, 16).arg(family).toStdString();
    }
};

// QTextCursor::charFormat() reports the character before the cursor, so the cursor goes one past
// the character asked for. The const_cast is there because QTextCursor takes a non-const document;
// nothing is changed through it.
Look lookAt(const QTextDocument& document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position + 1);
    const QTextCharFormat f = cursor.charFormat();
    Look look;
    // Weights are reduced to bold or not: DemiBold and Bold count as bold, Normal and Medium do
    // not.
    look.bold = f.fontWeight() > QFont::Medium;
    look.italic = f.fontItalic();
    look.underline = f.fontUnderline();
    look.strike = f.fontStrikeOut();
    look.size = f.intProperty(QTextFormat::FontPixelSize);
    // Without the property check, an unset colour would come back as the default brush's black and
    // compare equal to text explicitly set to black.
    look.color = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().rgb() : 0;
    const QStringList families = f.fontFamilies().toStringList();
    look.family = families.isEmpty() ? QString() : families.first();
    return look;
}

// The order matters: equal text makes index i mean the same character in both documents, and equal
// block counts let the last loop walk both in step. The ASSERTs leave only this function, so a
// calling test goes on after a fatal failure here.
void expectSameNote(const QTextDocument& original, const QTextDocument& copy)
{
    ASSERT_EQ(copy.toPlainText(), original.toPlainText());
    // toPlainText() turns both a paragraph end and a line separator into a newline. Only the block
    // count shows that one was read back as the other.
    ASSERT_EQ(copy.blockCount(), original.blockCount());
    // characterCount() includes the final paragraph separator: for "ab" it is 3, and i takes 0 and
    // 1.
    for (int i = 0; i < original.characterCount() - 1; ++i) {
        if (original.characterAt(i) == QChar::ParagraphSeparator)
            continue;  // a line end has no look of its own
        const Look a = lookAt(original, i);
        const Look b = lookAt(copy, i);
        EXPECT_TRUE(a == b) << a.describe() << " became " << b.describe() << " at character " << i << " U+" << int(original.characterAt(i).unicode());
    }
    // Only a is tested for validity; b can't run out first because the block counts were found
    // equal above.
    for (QTextBlock a = original.begin(), b = copy.begin(); a.isValid(); a = a.next(), b = b.next()) {
        EXPECT_DOUBLE_EQ(b.blockFormat().leftMargin(), a.blockFormat().leftMargin());
        EXPECT_DOUBLE_EQ(b.blockFormat().textIndent(), a.blockFormat().textIndent());
        // Compares how many tab stops there are, not where they stand.
        ASSERT_EQ(b.blockFormat().tabPositions().size(), a.blockFormat().tabPositions().size());
    }
}

// Starts from 16 pixel black text, so each run carries an explicit size and colour, then applies
// the change last so that it can override either.
QTextCharFormat format(std::function<void(QTextCharFormat&)> change)
{
    QTextCharFormat f;
    f.setProperty(QTextFormat::FontPixelSize, 16);
    f.setForeground(QColor(Qt::black));
    change(f);
    return f;
}

// A note with every format a note can hold, unusual characters included.
void fillEveryFormat(QTextDocument& document)
{
    QTextCursor c(&document);
    // A new document already has one block. Formatting that block, rather than inserting one,
    // avoids an unformatted empty line at the top.
    c.setBlockFormat(NoteListFormatter::paragraphFormat());
    c.insertText(QStringLiteral("plain "), format([](auto&) {}));
    c.insertText(QStringLiteral("bold"), format([](auto& f) { f.setFontWeight(QFont::Bold); }));
    c.insertText(QStringLiteral(" italic"), format([](auto& f) { f.setFontItalic(true); }));
    c.insertText(QStringLiteral(" under"), format([](auto& f) { f.setFontUnderline(true); }));
    c.insertText(QStringLiteral(" struck"), format([](auto& f) { f.setFontStrikeOut(true); }));
    c.insertText(QStringLiteral(" all"), format([](auto& f) {
        f.setFontWeight(QFont::Bold);
        f.setFontItalic(true);
        f.setFontUnderline(true);
        f.setFontStrikeOut(true);
    }));
    c.insertBlock(NoteListFormatter::paragraphFormat());
    c.insertText(QStringLiteral("\u2022 small"), format([](auto& f) { f.setProperty(QTextFormat::FontPixelSize, 11); }));
    c.insertText(QStringLiteral(" large red"), format([](auto& f) {
        f.setProperty(QTextFormat::FontPixelSize, 19);
        f.setForeground(QColor(0xE5, 0x39, 0x35));
    }));
    c.insertText(QStringLiteral(" mono"), format([](auto& f) { f.setFontFamilies({QStringLiteral("DejaVu Sans Mono")}); }));
    // Follows an indented paragraph, so a reader that carried paragraph settings over from the
    // line before would fail the margin comparison.
    c.insertBlock(QTextBlockFormat());  // no indent at all
    // Covers characters beyond ASCII, an emoji that takes two UTF-16 units, the braces and
    // backslashes that RTF uses as syntax, a tab, and a line separator that must stay inside its
    // block.
    c.insertText(QString::fromUtf8("caf\u00e9 \u2014 \u65e5\u672c \U0001F600 {braces} \\back\\slash\ttab") + QChar::LineSeparator +
                     QStringLiteral("after a line break"),
                 format([](auto&) {}));
    c.insertBlock(NoteListFormatter::paragraphFormat());  // an empty last line
}

}  // namespace

TEST(Rtf, EveryFormatOfANoteSurvivesWritingAndReading)
{
    QTextDocument original;
    fillEveryFormat(original);
    const QByteArray rtf = RtfWriter::write(original);
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass the comparison.
    for (const char byte : rtf)
        ASSERT_LT(uchar(byte), 0x80) << "RTF is 7-bit text";

    QTextDocument copy;
    QString error;
    ASSERT_TRUE(RtfReader::read(rtf, copy, &error)) << error.toStdString() << "\n" << rtf.toStdString();
    expectSameNote(original, copy);
    // Written again, the same bytes: nothing drifts from one save to the next.
    EXPECT_EQ(RtfWriter::write(copy), rtf);
}

TEST(Rtf, AnEmptyNoteIsOneEmptyLine)
{
    QTextDocument empty;
    QTextDocument copy;
    // Starts with text so that a read which succeeds but appends, or does nothing, is caught.
    copy.setPlainText(QStringLiteral("old text"));
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(empty), copy));
    EXPECT_EQ(copy.toPlainText(), QString());
    EXPECT_EQ(copy.blockCount(), 1);
}

// Text from another program: destinations and control words a note does not
// know are skipped, what it knows is kept.
TEST(Rtf, ReadsForeignRtfAndSkipsWhatItDoesNotKnow)
{
    const QByteArray foreign =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\n\\cocoatextscaling0\\cocoaplatform0"
        "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil Menlo-Regular;}\n"
        "{\\colortbl;\\red255\\green255\\blue255;\\red0\\green0\\blue255;}\n"
        "{\\*\\expandedcolortbl;;\\csgenericrgb\\c0\\c0\\c100000;}\n"
        "{\\info{\\author Someone}}{\\stylesheet{\\s0 Normal;}}"
        "\\paperw11900\\paperh16840\\margl1440\\pard\\tx560\\pardirnatural\\partightenfactor0\n"
        "\\f0\\fs32 \\cf2 Hello \\b bold\\b0  caf\\'e9 \\uc0\\u8364 {\\*\\unknowngroup secret}"
        "{\\pict\\pngblip 89504e47}\\bin4 \x01\x02}{ end\\par\nsecond}";
    QTextDocument document;
    QString error;
    ASSERT_TRUE(RtfReader::read(foreign, document, &error)) << error.toStdString();
    EXPECT_EQ(document.toPlainText(), QString::fromUtf8("Hello bold caf\u00e9 \u20ac end\nsecond"));
    // In "Hello bold café" index 6 is the "b" of "bold" and index 11 the "c" after \b0.
    EXPECT_TRUE(lookAt(document, 6).bold);
    EXPECT_FALSE(lookAt(document, 11).bold);
    // \fs counts in half units, so \fs32 is expected as 16.
    EXPECT_EQ(lookAt(document, 0).size, 16);
    EXPECT_EQ(lookAt(document, 0).color, QColor(0, 0, 255).rgb());
    EXPECT_EQ(lookAt(document, 0).family, QStringLiteral("Helvetica"));
}

// Broken and hostile data ends in a clean failure with a reason, and leaves
// the note as it was.
TEST(Rtf, HostileDataFailsCleanlyAndChangesNothing)
{
    struct Case {
        const char* name;
        QByteArray data;
    };
    // Each entry aims at one reason to refuse. The deep nesting is balanced, so only its depth is
    // at fault. In "\'-e" a lenient number parser would accept the minus sign and read -14. The
    // last entry is 8 bytes over the limit: 7 for the opening, 1 for the closing brace.
    const QList<Case> cases = {
        {"empty", QByteArray()},
        {"not RTF", QByteArray("just some text")},
        {"deep nesting", "{\\rtf1 " + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}"},
        {"huge \\bin", "{\\rtf1 \\bin2000000000 x}"},
        {"negative \\bin", "{\\rtf1 \\bin-5 x}"},
        {"\\bin past the end", "{\\rtf1 \\bin10 abc}"},
        {"number too long", "{\\rtf1 \\fs999999999999999999 x}"},
        {"truncated escape", "{\\rtf1 abc\\"},
        {"truncated hex escape", "{\\rtf1 abc\\'4"},
        {"hex escape not hex", "{\\rtf1 abc\\'zz}"},
        {"signed hex escape", "{\\rtf1 abc\\'-e x}"},
        {"truncated unicode fallback", "{\\rtf1 \\u8364\\'4"},
        {"unicode out of range", "{\\rtf1 \\u99999 x}"},
        {"unclosed group", "{\\rtf1 {\\b bold"},
        {"control word too long", "{\\rtf1 \\" + QByteArray(200, 'a') + " x}"},
        {"minus without number", "{\\rtf1 \\fs- x}"},
        {"millions of lines", "{\\rtf1 " + QByteArray("\\par ").repeated(300000) + "}"},
        {"too large", "{\\rtf1 " + QByteArray(RtfReader::maxInputBytes, 'x') + "}"},
    };
    for (const Case& c : cases) {
        // A fresh document for each case, so one that was altered can't affect the next.
        QTextDocument document;
        document.setPlainText(QStringLiteral("kept"));
        QString error;
        EXPECT_FALSE(RtfReader::read(c.data, document, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(document.toPlainText(), QStringLiteral("kept")) << c.name;
    }
}

// Random damage to a real note: every byte flipped, cut or repeated at random
// places. The reader may succeed or fail, but always returns.
TEST(Rtf, DamagedNotesNeverCrashTheReader)
{
    QTextDocument original;
    fillEveryFormat(original);
    const QByteArray rtf = RtfWriter::write(original);
    // The fixed seed gives the same damage on each run, so a failing round can be reproduced.
    QRandomGenerator random(22);
    for (int round = 0; round < 2000; ++round) {
        QByteArray damaged = rtf;
        const int edits = 1 + int(random.bounded(8));
        // Truncating at 0 or removing the last bytes can empty the array, and then there is no
        // valid position left to draw.
        for (int e = 0; e < edits && !damaged.isEmpty(); ++e) {
            const int at = int(random.bounded(int(damaged.size())));
            switch (random.bounded(4)) {
            case 0: damaged[at] = char(random.bounded(256)); break;
            case 1: damaged.truncate(at); break;
            // Repeats up to 39 bytes in place; mid() stops at the end of the data, so a run near
            // the end is shorter.
            case 2: damaged.insert(at, damaged.mid(at, int(random.bounded(40)))); break;
            default: damaged.remove(at, int(random.bounded(10))); break;
            }
        }
        QTextDocument document;
        // The result is ignored on purpose: reaching the end of the loop is what the test checks.
        RtfReader::read(damaged, document);
    }
    SUCCEED();
}
