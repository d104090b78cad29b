// Text read from a capture: the user pins a capture of a window showing text,
// opens text selection by its hotkey, selects all, copies, and pastes the text
// elsewhere.
#include "support/JourneySupport.h"
#include "support/RenderedText.h"
#include "support/TestEnvironment.h"

using namespace Journey;

namespace {

class TextJourney : public JourneyTest {};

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
    // The selection takes keys once the user clicks into it (here on a spot
    // without text); recognition runs off the GUI thread, so select all and
    // copy until it has found text.
    const QPoint blank = area.topLeft() + QPoint(area.width() - 30, 15);
    QString text;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        xdotool({"mousemove", QString::number(blank.x()), QString::number(blank.y()), "click", "1"});
        pressKeys(QStringLiteral("ctrl+a"));
        pressKeys(QStringLiteral("Return"));
        text = clipboardText();
        return !text.isEmpty();
    }, 30s)) << "no text on the clipboard";
    screenshot(QStringLiteral("selected"));

    // Recognition may stumble over a letter; the words a user looks for are there.
    for (const char* word : {"Quarterly", "harvest", "4721", "overdue", "Thursday"})
        EXPECT_TRUE(text.contains(QLatin1String(word), Qt::CaseInsensitive)) << word << " missing from: " << text.toStdString();
    // The lines come in reading order.
    EXPECT_LT(text.indexOf(QStringLiteral("harvest"), 0, Qt::CaseInsensitive),
              text.indexOf(QStringLiteral("Thursday"), 0, Qt::CaseInsensitive));
}
