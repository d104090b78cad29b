// A note's lines without letters of their own read in the direction of the
// lines around them, so they line up with their neighbours.
#include "UI/NoteLineDirections.h"

#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <vector>

TEST(NoteLineDirections, ALineOfDigitsOrMarksReadsLikeItsNeighbours)
{
    const auto R = Qt::RightToLeft;
    const auto L = Qt::LeftToRight;
    const struct {
        QStringList lines;
        std::vector<Qt::LayoutDirection> shown;
    } cases[] = {
        {{"قائمة التسوق", "2026", "3 أقلام", "12:30"}, {R, R, R, R}},
        {{"2026", "قائمة"}, {R, R}},             // none before: the one after
        {{"Groceries", "2026", "قائمة", "-"}, {L, L, R, R}},
        {{"3 apples", "42"}, {L, L}},
        {{"2026"}, {L}},                         // no letters at all: the program's direction
    };
    for (const auto& row : cases) {
        QTextDocument document;
        NoteLineDirections directions(&document);
        document.setPlainText(row.lines.join('\n'));
        directions.update();
        std::vector<Qt::LayoutDirection> shown;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            shown.push_back(block.textDirection());
        EXPECT_EQ(shown, row.shown) << row.lines.join(" | ").toStdString();
    }

    // It follows each change by itself.
    QTextDocument document;
    new NoteLineDirections(&document);
    document.setPlainText(QStringLiteral("قائمة\n2026"));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return document.lastBlock().textDirection() == R; }));
}
