// Text over a wallpaper: the user pins a capture of a few lines of text over
// a textured ground, opens text selection by its hotkey, selects all and
// copies; the clipboard holds every line whole, as the capture shows it.
#include "support/JourneySupport.h"
#include "support/RenderedText.h"
#include "support/TestEnvironment.h"
#include "support/TextPages.h"

using namespace Journey;

namespace {

class TexturedTextJourney : public JourneyTest {
protected:
    // Opens text selection on the capture pinned over `area` by its hotkey,
    // selects every line and copies them; the text copied.
    QString copyEveryLine(const QRect& area)
    {
        if (!pressKeys(QStringLiteral("super+shift+t"))
            || !waitForLog(QStringLiteral("OCR text selection triggered via hotkey")))
            return {};
        // The selection takes keys once the user clicks into it, on a spot
        // without text; Ctrl+A selects every line found, and Return copies.
        const QString capture = windowCovering(area);
        EXPECT_FALSE(capture.isEmpty());
        const QPoint blank = area.topLeft() + QPoint(area.width() - 20, area.height() - 12);
        EXPECT_TRUE(xdotool({"mousemove", "--sync", QString::number(blank.x()), QString::number(blank.y()), "click", "1"}));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return activeWindow() == capture; }))
            << "the click did not give the capture the keyboard";
        // Recognition runs off the GUI thread: select all until its lines
        // are in. The capture's own blue pixels are no selection.
        const int blue = textFramePixels(area, TextFrame::selected);
        EXPECT_TRUE(TestEnvironment::waitFor(
            [&] {
                pressKeys(QStringLiteral("ctrl+a"));
                return textFramePixels(area, TextFrame::selected) > blue + 100;
            },
            30s))
            << "select all marked no line as selected";
        screenshot(QStringLiteral("selected"));
        EXPECT_TRUE(pressKeys(QStringLiteral("Return")));
        QString text;
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return !(text = clipboardText()).isEmpty(); }, 10s))
            << "no text on the clipboard";
        return text;
    }
};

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

    const QString text = copyEveryLine(area);
    ASSERT_FALSE(text.isEmpty());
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

// A page as web pages and wallpapers put text on screen: a calm gradient, a
// translucent card over a colourful texture, a noisy dark ground, buttons and
// a highlight band, at 16 to 28 pixels. Every word is copied but for a slip.
TEST_F(TexturedTextJourney, APageOfManyGroundsIsCopiedWordForWord)
{
    using TextPages::Ground;
    const TextPages::Page page = TextPages::page(
        {{Ground::noisyDark, 18}, {Ground::plasmaCard, 28}, {Ground::highlight, 16}, {Ground::gradient, 24},
         {Ground::button, 20}},
        2, 5, 720);
    PictureWindow window(page.image, QPoint(260, 120));
    const QRect area(window.pos(), page.image.size());
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(window, page.image, area));
    screenshot(QStringLiteral("pinned"));

    const QString text = copyEveryLine(area);
    ASSERT_FALSE(text.isEmpty());
    QStringList drawn;
    for (const TextPages::Band& band : page.bands)
        drawn += band.lines;
    const TextPages::Tally found = TextPages::wordsFound(drawn, text);
    EXPECT_GE(found.recall(), 0.95) << found.right << " of " << found.drawn << " words: " << text.toStdString();
}
