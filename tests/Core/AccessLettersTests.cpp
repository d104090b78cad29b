// Access letters where readers of each script expect them: underlined in
// Latin and Cyrillic titles, in brackets after Chinese, Japanese and Hindi
// titles, left off where letters join (Arabic). Texts that keep key
// combinations and paths left to right inside a right-to-left line.
#include "Core/AccessLetters.h"
#include "Core/BidiText.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(AccessLetters, EachScriptGetsItsCustom)
{
    const struct {
        QString text;
        QChar letter;
        QString expected;
    } cases[] = {
        {"&File", 'F', "&File"},
        {"&Datei", 'F', "&Datei"},
        {"&Файл", 'F', "&Файл"},
        {"&Pelloquin", 'P', "&Pelloquin"},          // a Latin name in any language
        {"&文件", 'F', "文件(&F)"},
        {"&ファイル", 'F', "ファイル(&F)"},
        {"ファイル名(&N):", 'N', "ファイル名(&N):"},  // already as its readers expect
        {"&फ़ाइल", 'F', "फ़ाइल (&F)"},
        {"फ़ाइल का &नाम:", 'N', "फ़ाइल का नाम (&N):"},  // before the colon that ends a label
        {"&कॉपी करें", 'C', "कॉपी करें (&C)"},
        {"&ملف", 'F', "ملف"},
        {"ا&حذف", 'D', "احذف"},                     // Qt's Arabic puts it mid-word
        {"&文件", QChar(), "文件"},                   // no English letter to put in brackets
        {"Refer && Earn", 'R', "Refer && Earn"},     // a plain "&" is no access letter
    };
    for (const auto& row : cases) {
        EXPECT_EQ(AccessLetters::placed(row.text, row.letter), row.expected) << row.text.toStdString();
        EXPECT_TRUE(AccessLetters::misplacement(row.expected).isEmpty()) << row.expected.toStdString();
    }
}

TEST(AccessLetters, ALetterInsideALetterGroupOrAJoinedWordIsFound)
{
    for (const QString& text : {QStringLiteral("फ़&ाइल"), QStringLiteral("&फ़ाइल"), QStringLiteral("&ملف"),
                                QStringLiteral("أل&صق"), QStringLiteral("&文件"), QStringLiteral("e&\u0301t\u00e9")})
        EXPECT_FALSE(AccessLetters::misplacement(text).isEmpty()) << text.toStdString();
    EXPECT_EQ(AccessLetters::letterOf("&Copy"), QChar('C'));
    EXPECT_EQ(AccessLetters::letterOf("File &name:"), QChar('n'));
    EXPECT_TRUE(AccessLetters::letterOf("Cancel").isNull());
}

namespace {

// The text as drawn at the right end of a line of `direction`.
QImage drawn(const QString& text, Qt::LayoutDirection direction)
{
    QImage image(300, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setLayoutDirection(direction);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, text);
    return image;
}

}  // namespace

TEST(BidiText, KeysAndPathsReadLeftToRightInARightToLeftLine)
{
    for (const QString& text : {QStringLiteral("Ctrl+,"), QStringLiteral("/home/ana/Desktop"),
                                QStringLiteral("/home/ana/سطح المكتب/صور")}) {
        EXPECT_NE(drawn(text, Qt::RightToLeft), drawn(text, Qt::LeftToRight)) << "the fault this mends: " << text.toStdString();
        EXPECT_EQ(drawn(BidiText::leftToRight(text, Qt::RightToLeft), Qt::RightToLeft), drawn(text, Qt::LeftToRight))
            << text.toStdString();
    }
    EXPECT_EQ(BidiText::leftToRight("Ctrl+,", Qt::LeftToRight), "Ctrl+,") << "a left-to-right line needs no marks";
}

// One menu bar's titles: each keeps its first letter unless an earlier title
// has it or its key, then takes a later word's first letter, then any of its letters;
// scripts that show the letter in brackets take the English title's.
TEST(AccessLetters, TitlesOfOneBarGetDistinctLetters)
{
    const QStringList english = {"Pelloquin", "File", "Edit", "View", "Tools", "Window", "Sticky Notes", "Help"};
    const struct {
        QStringList titles;
        QStringList expected;
    } cases[] = {
        {english, {"&Pelloquin", "&File", "&Edit", "&View", "&Tools", "&Window", "&Sticky Notes", "&Help"}},
        {{"Pelloquin", "Fichier", "Édition", "Présentation", "Outils", "Fenêtre", "Notes", "Aide"},
         {"&Pelloquin", "&Fichier", "&Édition", "P&résentation", "&Outils", "F&enêtre", "&Notes", "&Aide"}},
        {{"Pelloquin", "Archivo", "Edición", "Visualización", "Herramientas", "Ventana", "Notas", "Ayuda"},
         {"&Pelloquin", "&Archivo", "&Edición", "&Visualización", "&Herramientas", "Ven&tana", "&Notas", "A&yuda"}},
        {{"Pelloquin", "文件", "编辑", "显示", "工具", "窗口", "便签", "帮助"},
         {"&Pelloquin", "文件(&F)", "编辑(&E)", "显示(&V)", "工具(&T)", "窗口(&W)", "便签(&S)", "帮助(&H)"}},
        {{"Pelloquin", "ملف", "تحرير"}, {"&Pelloquin", "ملف", "تحرير"}},
        // Distinct as keys: З is typed on the key of P, so Заметки takes another.
        {{"Pelloquin", "Файл", "Правка", "Вид", "Инструменты", "Окно", "Заметки", "Справка"},
         {"&Pelloquin", "&Файл", "&Правка", "&Вид", "&Инструменты", "&Окно", "З&аметки", "&Справка"}},
        {{"Save", "Save & Close", "S"}, {"&Save", "Save && &Close", "S"}},  // a title whose letters are all taken goes without
    };
    for (const auto& row : cases)
        EXPECT_EQ(AccessLetters::distinct(row.titles, english), row.expected) << row.titles.join(" ").toStdString();
}
