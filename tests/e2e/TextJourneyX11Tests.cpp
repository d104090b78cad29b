// Text read from a capture: the user pins a capture of a window showing text,
// opens text selection by its hotkey, selects all, copies, and pastes the text
// elsewhere.
#include "support/JourneySupport.h"
#include "support/RenderedText.h"
#include "support/TestEnvironment.h"

using namespace Journey;

namespace {

class TextJourney : public JourneyTest {};

enum class Frame { found, selected };

// Pixels of the capture's upper half (clear of the selection's toolbar and
// the capture's edge) that show the frame recognition draws around a line:
// light grey over the dimmed page for a line found, blue for one selected.
// Neither shows before recognition has found the lines.
int framedPixels(const QRect& area, Frame frame)
{
    const QImage screen = grabScreen();
    const QRect inside = area.adjusted(4, 4, -4, -4);
    int count = 0;
    for (int y = inside.top(); y < inside.center().y(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (frame == Frame::found ? qGray(c.rgb()) > 200 : c.blue() > c.red() + 80)
                ++count;
        }
    return count;
}

}  // namespace

TEST_F(TextJourney, RecognisedTextIsCopiedFromACapture)
{
    writePreferences(setUpDone());
    const QImage page = RenderedText::render(QSize(520, 160), {
        {QStringLiteral("Quarterly harvest report"), 22, 20, 45},
        {QStringLiteral("Invoice number 4721 is overdue"), 22, 20, 90},
        {QStringLiteral("Meeting moved to Thursday"), 22, 20, 135},
    });
    PictureWindow window(page, QPoint(300, 250));
    ASSERT_TRUE(window.showAndWait());
    startReadyProgram();

    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(window.pos(), page.size());
    ASSERT_TRUE(dragAndPin(area));
    window.hide();
    ASSERT_TRUE(waitForPixels(area, page, area.topLeft()));
    screenshot(QStringLiteral("pinned"));

    ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+t")));
    ASSERT_TRUE(waitForLog(QStringLiteral("OCR text selection triggered via hotkey")));
    // Recognition runs off the GUI thread; the lines it found get a light
    // frame over the dimmed capture, and the selected ones a blue one.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return framedPixels(area, Frame::found) > 100; }, 30s))
        << "recognition marked no lines";
    screenshot(QStringLiteral("recognised"));
    // The selection takes keys once the user clicks into it (here on a spot
    // without text); then select all, and Return copies.
    const QString capture = windowCovering(area);
    ASSERT_FALSE(capture.isEmpty());
    const QPoint blank = area.topLeft() + QPoint(area.width() - 30, 15);
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(blank.x()), QString::number(blank.y()), "click", "1"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return activeWindow() == capture; }))
        << "the click did not give the capture the keyboard";
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return framedPixels(area, Frame::selected) > 100; }))
        << "select all marked no line as selected";
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    QString text;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(text = clipboardText()).isEmpty(); }, 10s))
        << "no text on the clipboard";
    screenshot(QStringLiteral("selected"));

    // Recognition may stumble over a letter; the words a user looks for are there.
    for (const char* word : {"Quarterly", "harvest", "4721", "overdue", "Thursday"})
        EXPECT_TRUE(text.contains(QLatin1String(word), Qt::CaseInsensitive)) << word << " missing from: " << text.toStdString();
    // The lines come in reading order.
    EXPECT_LT(text.indexOf(QStringLiteral("harvest"), 0, Qt::CaseInsensitive),
              text.indexOf(QStringLiteral("Thursday"), 0, Qt::CaseInsensitive));
}
