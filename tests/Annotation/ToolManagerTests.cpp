/*
 * Drives a ToolManager through its setters and stroke calls, then reads the result back through
 * its getters and through two signal spies. Each test gets a fresh manager and fresh spies, so
 * values begin at the manager's defaults and counts at zero. Choosing a tool feeds both the cursor
 * and the next stroke, while settings are read at the moment a cursor or stroke is made. The spies
 * are never cleared within a test, so each expected count is the running total of the calls before
 * it.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "Annotation/ToolManager.h"
#include "Core/AppNotifications.h"

namespace {

class ToolManagerTest : public ::testing::Test {
protected:
    ToolManager tools;
    // The spies listen to the shared notifications object, not to `tools`, so an announcement made
    // by anything else while a test runs would be counted too.
    QSignalSpy toolChanged{&AppNotifications::shared(), &AppNotifications::toolManagerToolChanged};
    QSignalSpy settingsChanged{&AppNotifications::shared(), &AppNotifications::toolManagerSettingsChanged};
};

// Later tests lean on these defaults without setting them: the highlighter size 18 and opacity
// 0.5, the eraser size 20 and the note colour #FFEB3B all come back in the stroke tests. A changed
// default has to be changed there as well.
TEST_F(ToolManagerTest, StartValues)
{
    EXPECT_FALSE(tools.currentTool().has_value());
    EXPECT_EQ(tools.penColor(), CodableColor(0, 0, 0, 1));
    EXPECT_EQ(tools.penSize(), 4);
    EXPECT_EQ(tools.highlighterColor().hexString(), "#FFFF00");
    EXPECT_EQ(tools.highlighterSize(), 18);
    EXPECT_EQ(tools.highlighterOpacity(), 0.5);
    EXPECT_EQ(tools.eraserSize(), 20);
    EXPECT_EQ(tools.textColor(), CodableColor(0, 0, 0, 1));
    EXPECT_FALSE(tools.textColorSelected());
    EXPECT_EQ(tools.textSize(), 15);
    EXPECT_FALSE(tools.textIsBold());
    EXPECT_TRUE(tools.textIsItalic());
    EXPECT_FALSE(tools.textIsUnderline());
    EXPECT_EQ(tools.blurIntensity(), 10);
    EXPECT_EQ(tools.blurOpacity(), 1.0);
    EXPECT_FALSE(tools.loupeEnabled());
    EXPECT_EQ(tools.loupeMagnification(), 3.0);
    EXPECT_EQ(tools.stickyNoteColor().hexString(), "#FFEB3B");
    EXPECT_EQ(tools.stickyNoteListType(), "bullet");
    EXPECT_FALSE(tools.currentStroke().has_value());
    EXPECT_EQ(tools.currentCursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(toolChanged.count(), 0);  // making one announces nothing
    EXPECT_EQ(settingsChanged.count(), 0);
}

TEST_F(ToolManagerTest, ToolChoiceSetsTheCursorAndAnnouncesEveryTime)
{
    struct CursorCase {
        std::optional<ToolType> tool;
        Qt::CursorShape shape;
        QSize imageSize;  // empty for system cursors
        QPoint hotSpot;
    };
    const CursorCase cases[] = {
        {ToolType::pen, Qt::BitmapCursor, {24, 24}, {2, 22}},
        {ToolType::highlighter, Qt::BitmapCursor, {16, 32}, {2, 22}},
        {ToolType::eraser, Qt::BitmapCursor, {20, 20}, {10, 10}},
        {ToolType::text, Qt::IBeamCursor, {}, {}},
        {ToolType::blur, Qt::CrossCursor, {}, {}},
        {ToolType::stickyNote, Qt::BitmapCursor, {20, 20}, {0, 16}},
        {ToolType::crop, Qt::CrossCursor, {}, {}},
        {std::nullopt, Qt::ArrowCursor, {}, {}},
    };
    // Running total over the whole table: 2 after the pen's two rounds, 16 after the eighth case.
    int expected = 0;
    for (const CursorCase& c : cases) {
        for (int repeat = 0; repeat < 2; ++repeat) {  // the same value again still announces
            tools.setCurrentTool(c.tool);
            ++expected;
            EXPECT_EQ(tools.currentTool(), c.tool);
            EXPECT_EQ(toolChanged.count(), expected);
            const QCursor cursor = tools.currentCursor();
            EXPECT_EQ(cursor.shape(), c.shape);
            // A QSize made from {} is -1 by -1, which counts as empty, so system cursors skip both
            // the image and the hot spot check.
            if (!c.imageSize.isEmpty()) {
                EXPECT_EQ(cursor.pixmap().size(), c.imageSize);
                EXPECT_EQ(cursor.hotSpot(), c.hotSpot);
            }
        }
    }
    EXPECT_EQ(settingsChanged.count(), 0);
}

TEST_F(ToolManagerTest, CursorImagesTakeTheColourOfTheMomentTheToolIsChosen)
{
    tools.setPenColor(CodableColor(1, 0, 0));
    tools.setCurrentTool(ToolType::pen);
    // The body's middle is (13, 13) with y up; the pen image is 24 high, so the row counted from
    // the top is 24 - 13 = 11.
    const QImage red = tools.currentCursor().pixmap().toImage();
    // The body runs from (4, 8) to (22, 18) y up: its middle is image pixel (13, 11).
    EXPECT_EQ(red.pixelColor(13, 11), QColor(Qt::red));
    // A new colour alone leaves the existing cursor as it was. Choosing the pen again, though it
    // is already the current tool, is what redraws it.
    tools.setPenColor(CodableColor(0, 0, 1));
    EXPECT_EQ(tools.currentCursor().pixmap().toImage().pixelColor(13, 11), QColor(Qt::red));
    tools.setCurrentTool(ToolType::pen);
    EXPECT_EQ(tools.currentCursor().pixmap().toImage().pixelColor(13, 11), QColor(Qt::blue));
}

TEST_F(ToolManagerTest, SettingsAnnounceOnlyForTheLineTools)
{
    tools.setPenColor(CodableColor(1, 0, 0));
    tools.setPenSizeValue(8);
    tools.setHighlighterColor(CodableColor(1, 0, 1));
    tools.setHighlighterSizeValue(24);
    tools.setHighlighterOpacity(0.4);
    tools.setEraserSize(30);
    EXPECT_EQ(settingsChanged.count(), 6);
    // From here on the setters belong to text, blur and sticky notes. They must leave the total at
    // the 6 reached by the pen, highlighter and eraser calls above.
    tools.setTextColor(CodableColor(0, 1, 0));
    tools.setTextColorSelected(true);
    tools.setTextSize(20);
    tools.toggleTextBold();
    tools.setBlurIntensity(12);
    tools.setBlurOpacity(0.5);
    tools.setStickyNoteListType("number");
    EXPECT_EQ(settingsChanged.count(), 6);
    EXPECT_EQ(toolChanged.count(), 0);
}

TEST_F(ToolManagerTest, SizeIndexesChooseFromTheListsAndIgnoreTheRest)
{
    tools.setPenSize(0);
    EXPECT_EQ(tools.penSize(), 2);
    EXPECT_EQ(settingsChanged.count(), 1);
    // 3 is just past the end of the pen's list and -1 just before its start. Either one must keep
    // the size at 2 and announce nothing.
    tools.setPenSize(3);
    tools.setPenSize(-1);
    EXPECT_EQ(tools.penSize(), 2);
    EXPECT_EQ(settingsChanged.count(), 1);
    tools.setHighlighterSize(2);
    EXPECT_EQ(tools.highlighterSize(), 24);
    tools.setHighlighterSize(7);
    EXPECT_EQ(tools.highlighterSize(), 24);
    // One announcement for the pen's index 0 and one for the highlighter's index 2; the three
    // ignored indexes add none.
    EXPECT_EQ(settingsChanged.count(), 2);
}

TEST_F(ToolManagerTest, StrokesTakeTheSettingsOfTheirTool)
{
    struct StyleCase {
        ToolType tool;
        QString hex;
        double lineWidth;
        double opacity;
    };
    // The eraser, text, note and crop rows rely on values not set here, so settings made for one
    // tool must not leak into another's stroke.
    tools.setHighlighterColor(CodableColor::fromHex("#FF69B4"));
    tools.setBlurIntensity(14);
    tools.setBlurOpacity(0.6);
    tools.setPenSizeValue(8);
    for (const StyleCase& c : {StyleCase{ToolType::pen, "#000000", 8, 1.0},
                               StyleCase{ToolType::highlighter, "#FF69B4", 18, 0.5},
                               StyleCase{ToolType::eraser, "#000000", 20, 1.0},
                               StyleCase{ToolType::text, "#000000", 0, 1.0},
                               StyleCase{ToolType::blur, "#888888", 14, 0.6},
                               StyleCase{ToolType::stickyNote, "#FFEB3B", 0, 1.0},
                               StyleCase{ToolType::crop, "#000000", 1, 1.0}}) {
        tools.setCurrentTool(c.tool);
        // No stroke is ended between rounds; each call replaces the one left by the round before.
        tools.beginStroke({0.5, 0.25});
        const auto stroke = tools.currentStroke();
        ASSERT_TRUE(stroke) << ToolTypes::rawValue(c.tool).toStdString();
        EXPECT_EQ(stroke->toolType, c.tool);
        EXPECT_EQ(stroke->points, (QList<QPointF>{{0.5, 0.25}}));
        EXPECT_EQ(stroke->color.hexString(), c.hex);
        // The highlighter's 0.5 and the blur's 0.6 travel in the stroke's opacity, and the colour
        // itself stays fully opaque.
        EXPECT_EQ(stroke->color.alpha, 1.0);
        EXPECT_EQ(stroke->lineWidth, c.lineWidth);
        EXPECT_EQ(stroke->opacity, c.opacity);
        // A blur's level is its line width, the renderer's radius; a stored
        // opacity would thin the gray shown where there is no image.
        EXPECT_FALSE(stroke->blurRadius);
        EXPECT_FALSE(stroke->blurOpacity);
    }
}

TEST_F(ToolManagerTest, StrokeInProgressLifecycle)
{
    tools.beginStroke({0.1, 0.1});  // no tool: nothing starts
    EXPECT_FALSE(tools.currentStroke());
    tools.continueStroke({0.2, 0.2});
    EXPECT_FALSE(tools.endStroke());

    tools.setCurrentTool(ToolType::pen);
    tools.beginStroke({0.1, 0.1});
    const QUuid first = tools.currentStroke()->id();
    tools.beginStroke({0.3, 0.3});  // replaces without ending
    EXPECT_NE(tools.currentStroke()->id(), first);
    // Equal points are not merged: the starting point and 50 repeats make the 51 expected below.
    // The last point being (0.4, 0.4) also shows that the (0.9, 0.9) start, made without a tool,
    // added nothing.
    for (int i = 0; i < 50; ++i)
        tools.continueStroke({0.4, 0.4});
    tools.setCurrentTool(std::nullopt);
    tools.beginStroke({0.9, 0.9});  // without a tool the stroke is kept
    tools.setCurrentTool(ToolType::highlighter);  // and changing the tool leaves it alone
    const auto ended = tools.endStroke();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->toolType, ToolType::pen);
    EXPECT_EQ(ended->points.size(), 51);
    EXPECT_EQ(ended->points.last(), QPointF(0.4, 0.4));
    // Ending hands the stroke over and clears it, so a second end has nothing to return.
    EXPECT_FALSE(tools.endStroke());

    tools.beginStroke({0.5, 0.5});
    tools.cancelStroke();
    EXPECT_FALSE(tools.currentStroke());
}

TEST_F(ToolManagerTest, TextAndNoteStrokes)
{
    tools.setTextColor(CodableColor(1, 0, 0));
    tools.setTextSize(22);
    // Italic starts on, so this turns the setting off, and the text box must still come out
    // italic.
    tools.toggleTextItalic();  // text boxes are italic regardless
    tools.toggleTextBold();
    tools.setCurrentTool(ToolType::pen);
    // A pen stroke is left in progress so that making a text box can be seen not to disturb it.
    tools.beginStroke({0.1, 0.1});
    const Stroke text = tools.createTextAnnotation({0.2, 0.3}, "Hi", 120, 40);
    EXPECT_TRUE(tools.currentStroke().has_value());  // untouched
    EXPECT_EQ(text.toolType, ToolType::text);
    EXPECT_EQ(text.points, (QList<QPointF>{{0.2, 0.3}}));
    EXPECT_EQ(text.color, CodableColor(1, 0, 0));
    EXPECT_EQ(text.text, "Hi");
    EXPECT_EQ(text.fontName, "Helvetica");
    EXPECT_EQ(text.fontSize, 22);
    EXPECT_EQ(text.isBold, true);
    EXPECT_EQ(text.isItalic, true);
    EXPECT_EQ(text.isUnderline, false);
    EXPECT_EQ(text.width, 120);
    EXPECT_EQ(text.height, 40);
    EXPECT_EQ(text.lineWidth, 0);
    EXPECT_EQ(text.opacity, 1.0);

    // The note ignores the text settings made above: its size is 14, not 22, and its colour is its
    // own, not red. Its height stays unset, unlike the text box, which is given one.
    const Stroke note = tools.createStickyNoteStroke({0.5, 0.5});
    EXPECT_EQ(note.toolType, ToolType::stickyNote);
    EXPECT_EQ(note.color.hexString(), "#FFEB3B");
    EXPECT_EQ(note.text, "");
    EXPECT_EQ(note.fontSize, 14);
    EXPECT_EQ(note.width, 150);
    EXPECT_FALSE(note.height.has_value());
    EXPECT_EQ(note.listType, "bullet");
    EXPECT_EQ(note.isItalic, false);
}

}  // namespace
