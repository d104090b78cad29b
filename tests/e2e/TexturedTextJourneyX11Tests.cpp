// Text over a wallpaper: the user pins a capture of a few lines of text over
// a textured ground, opens text selection by its hotkey, selects all and
// copies; the clipboard holds every line whole, as the capture shows it.
#include "support/JourneySupport.h"
#include "support/RenderedText.h"
#include "support/TestEnvironment.h"

using namespace Journey;

namespace {

class TexturedTextJourney : public JourneyTest {};

}  // namespace

TEST_F(TexturedTextJourney, EveryLineOverATexturedWallpaperIsCopiedWhole)
{
    const QStringList lines = {QStringLiteral("The quick brown fox jumps over the lazy dog"),
                               QStringLiteral("Pack my box with five dozen liquor jugs"),
                               QStringLiteral("Meeting at 10:30 with the design team")};
    const QImage page = RenderedText::renderOver(
        RenderedText::textured(QSize(720, 170), RenderedText::Texture::clouds, 3),
        {{lines[0], 28, 20, 45}, {lines[1], 28, 20, 93}, {lines[2], 28, 20, 141}}, nullptr, QColor(20, 20, 20));
    PictureWindow window(page, QPoint(260, 240));
    const QRect area(window.pos(), page.size());
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(window, page, area));
    screenshot(QStringLiteral("pinned"));

    ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+t")));
    ASSERT_TRUE(waitForLog(QStringLiteral("OCR text selection triggered via hotkey")));
    // The selection takes keys once the user clicks into it, on a spot
    // without text; Ctrl+A selects every line found, and Return copies.
    const QString capture = windowCovering(area);
    ASSERT_FALSE(capture.isEmpty());
    const QPoint blank = area.topLeft() + QPoint(area.width() - 20, area.height() - 12);
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(blank.x()), QString::number(blank.y()), "click", "1"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return activeWindow() == capture; }))
        << "the click did not give the capture the keyboard";
    // Recognition runs off the GUI thread: select all until its lines are in.
    ASSERT_TRUE(TestEnvironment::waitFor(
        [&] {
            pressKeys(QStringLiteral("ctrl+a"));
            return textFramePixels(area, TextFrame::selected) > 100;
        },
        30s))
        << "select all marked no line as selected";
    screenshot(QStringLiteral("selected"));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    QString text;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(text = clipboardText()).isEmpty(); }, 10s))
        << "no text on the clipboard";
    // Every line, whole and in order: at most a letter misread or a speck of
    // the wallpaper read as a mark, nothing cut off.
    const QStringList copied = text.trimmed().split(u'\n');
    ASSERT_EQ(copied.size(), lines.size()) << text.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList drawn = lines[i].split(u' ');
        const QStringList read = copied[i].split(u' ', Qt::SkipEmptyParts);
        int right = 0;
        for (const QString& word : drawn)
            right += read.contains(word) ? 1 : 0;
        EXPECT_GE(right, drawn.size() - 1) << copied[i].toStdString();
        EXPECT_LE(read.size(), drawn.size() + 1) << copied[i].toStdString();
    }
}
