// The drawing tools on a pinned capture in the running program: each chosen
// by its key on the capture the user pressed, used with the pointer, and
// seen in the copied image another program pastes or on the screen while the
// pointer is still down.
#include "support/JourneySupport.h"
#include "support/MeanColour.h"
#include "support/TestEnvironment.h"

#include <QPainter>
#include <QSet>

#include <cstdlib>
#include <functional>
#include <string>

using namespace Journey;

namespace {

class ToolsJourney : public JourneyTest {
protected:
    // Starts the program, its set-up done, at `scale` times the size.
    void startAtScale(int scale)
    {
        writePreferences(setUpDone());
        QProcessEnvironment environment;
        if (scale != 1)
            environment.insert("QT_SCALE_FACTOR", QString::number(scale));
        startReadyProgram({}, environment);
    }
    // A light picture of one colour, to capture text over.
    static QImage plainPicture(QSize size)
    {
        QImage plain(size, QImage::Format_RGB32);
        plain.fill(QColor(236, 236, 236));
        return plain;
    }
    // The capture as another program pastes it, after the copy hotkey.
    QImage copyCapture()
    {
        QImage copied;
        if (!pressKeys(QStringLiteral("super+shift+c")))
            return copied;
        TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s);
        return copied;
    }
};

// Pixels of `image` in `rect` that differ from `pattern` shifted by `offset`.
int changed(const QImage& image, const QRect& rect, const QImage& pattern, QPoint offset)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (pattern.pixel(QPoint(x, y) + offset) & 0xffffff))
                ++count;
    return count;
}

// How much neighbouring pixels differ inside `rect`: high for the fixture's
// pattern, low once it is blurred.
double roughness(const QImage& image, const QRect& rect)
{
    double sum = 0;
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x < rect.right(); ++x) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = image.pixel(x + 1, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            ++count;
        }
    return count ? sum / count : 0;
}

}  // namespace

TEST_F(ToolsJourney, HighlighterEraserBlurAndTextShowInTheCopiedImage)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 7);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(320, 260, 300, 240);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));
    const QPoint offset = area.topLeft() - wallpaper.pos();  // copy pixel to pattern pixel
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";

    // Highlighter: a translucent band along the drag; the pattern shows
    // through (many colours), and nothing changes away from it.
    ASSERT_TRUE(pressKeys(QStringLiteral("super+alt+h")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Switched to Highlighter")));
    const int row = 50;
    ASSERT_TRUE(drag(area.topLeft() + QPoint(30, row), area.topLeft() + QPoint(270, row)));
    QImage copied;
    const QRect band(60, row, 180, 1);
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        copied = copyCapture();
        return !copied.isNull() && changed(copied, band, pattern, offset) == band.width();
    }, 15s)) << "no highlighter band in the copy";
    screenshot(QStringLiteral("highlighter"));
    QSet<QRgb> colours;
    for (int x = band.left(); x <= band.right(); ++x)
        colours.insert(copied.pixel(x, row));
    EXPECT_GT(colours.size(), 20) << "the highlighter hid the capture under it";
    EXPECT_EQ(changed(copied, QRect(20, 150, 260, 80), pattern, offset), 0);

    // Eraser: a click on the band takes that stroke away, whole.
    ASSERT_TRUE(pressKeys(QStringLiteral("super+alt+e")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Switched to Eraser")));
    const QPoint onBand = area.topLeft() + QPoint(150, row);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(onBand.x()), QString::number(onBand.y()), "click", "1"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        copied = copyCapture();
        return !copied.isNull() && changed(copied, band, pattern, offset) == 0;
    }, 15s)) << "the eraser left the band";
    screenshot(QStringLiteral("erased"));

    // Blur: the dragged rectangle loses the pattern's sharp neighbours.
    ASSERT_TRUE(pressKeys(QStringLiteral("super+b")));
    ASSERT_TRUE(drag(area.topLeft() + QPoint(40, 90), area.topLeft() + QPoint(260, 140)));
    const QRect blurred(70, 100, 160, 30);
    const double sharp = roughness(pattern, blurred.translated(offset));
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        copied = copyCapture();
        return !copied.isNull() && roughness(copied, blurred) < sharp / 3;
    }, 15s)) << "no blur in the copy";
    screenshot(QStringLiteral("blurred"));
    EXPECT_EQ(changed(copied, QRect(20, 190, 260, 40), pattern, offset), 0);

    // Text: typed where the user clicked, there in the copy.
    ASSERT_TRUE(pressKeys(QStringLiteral("super+alt+t")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Switched to Text")));
    const QPoint spot = area.topLeft() + QPoint(40, 170);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "1"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "Hello"}));
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+Return")));  // ends the entry (Return alone breaks the line)
    const QRect words(30, 150, 200, 70);
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        copied = copyCapture();
        return !copied.isNull() && changed(copied, words, pattern, offset) > 30;
    }, 15s)) << "no text in the copy";
    screenshot(QStringLiteral("text"));
}

namespace {

// Rows of dark blue text on orange: a picture whose mean colour is far from
// gray, with sharp detail a blur must smooth away.
QImage textOnOrange(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(235, 130, 40));
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(20, 30, 120));
    for (int y = 4; y < size.height(); y += 20)
        painter.drawText(QPoint(6, y + 14), QStringLiteral("Invoice 4711 paid by finance on Monday"));
    return image;
}

}  // namespace

// Each level of the blur menu, chosen from the capture's menu and dragged
// over a band of text: the band shows the capture's own colours smoothed,
// not a gray bar with a little of the picture in it, at the weak levels as
// at the strongest.
TEST_F(ToolsJourney, BlurAtEveryLevelShowsTheCaptureBlurredNotGray)
{
    writePreferences(setUpDone());
    const QImage picture = textOnOrange({400, 300});
    PictureWindow wallpaper(picture, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(320, 260, 360, 260);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, picture, wallpaper.pos()));
    const QPoint offset = area.topLeft() - wallpaper.pos();

    const char* levels[] = {"25%", "50%", "75%", "100%"};
    QList<QRect> bands;  // capture pixels
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(levels[i]);
        QString why;
        const qsizetype windows = windowsOf(pid()).size();
        ASSERT_TRUE(chooseFromCaptureSubmenu(area, QStringLiteral("Blur"), QString::fromLatin1(levels[i]), &why))
            << why.toStdString();
        if (i == 0) {
            ASSERT_TRUE(waitForLog(QStringLiteral("Tool blur synced")));
        }
        // The menus are gone before the drag, or it would land in them.
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsOf(pid()).size() == windows; }, 10s));
        const QRect band(20, 12 + i * 62, 320, 44);
        bands << band;
        ASSERT_TRUE(drag(area.topLeft() + band.topLeft(), area.topLeft() + band.bottomRight() + QPoint(1, 1)));
        ASSERT_TRUE(waitForLog(QStringLiteral("endStroke: Stroke with"), i + 1));
    }

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(levels[i]);
        // Inside the patch's rounded corners and the pointer's last pixel.
        const QRect inner = bands[i].adjusted(6, 6, -6, -6);
        const QColor source = MeanColour::of(picture, inner.translated(offset));
        const double sharp = roughness(picture, inner.translated(offset));
        QImage shown;
        QColor seen;
        const bool blurred = TestEnvironment::waitFor([&] {
            shown = grabScreen().copy(area);
            seen = MeanColour::of(shown, inner);
            return roughness(shown, inner) < sharp / 3 && MeanColour::distance(seen, source) <= 24;
        }, 10s);
        EXPECT_TRUE(blurred) << "the band shows " << seen.name().toStdString() << " over "
                             << source.name().toStdString() << ", roughness " << roughness(shown, inner)
                             << " of the picture's " << sharp;
    }
    screenshot(QStringLiteral("blurred"));
}

// A right click inside an open text field brings up the field's own edit
// menu alone, not the capture's menu over it; the field is still open with
// its text when that menu goes.
TEST_F(ToolsJourney, ARightClickInAnOpenTextFieldShowsOnlyItsEditMenu)
{
    writePreferences(setUpDone());
    QImage plain(400, 300, QImage::Format_RGB32);
    plain.fill(QColor(236, 236, 236));
    PictureWindow wallpaper(plain, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(320, 260, 360, 260);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, plain, wallpaper.pos()));
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
    ASSERT_TRUE(pressKeys(QStringLiteral("super+alt+t")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Switched to Text")));
    const QPoint spot = area.topLeft() + QPoint(60, 60);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "1"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("Started text entry at")));
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "Hello"}));

    const QList<Window> before = windowsOf(pid());
    const auto opened = [&] {
        QList<Window> found;
        for (const Window& window : windowsOf(pid())) {
            bool known = false;
            for (const Window& old : before)
                known = known || old.id == window.id;
            if (!known)
                found << window;
        }
        return found;
    };
    const QPoint inField = spot + QPoint(20, 12);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(inField.x()), QString::number(inField.y()), "click", "3"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !opened().isEmpty(); }, 10s)) << "no menu opened";
    // Both menus came from the one click when both showed: a second one
    // does not follow within a second and a half.
    EXPECT_FALSE(TestEnvironment::waitFor([&] { return opened().size() > 1; }, 1500ms))
        << "a second menu opened over the first";
    screenshot(QStringLiteral("field-menu"));
    const QList<Window> menus = opened();
    ASSERT_EQ(menus.size(), 1);
    // The capture's menu is the tall one, with every tool in it.
    EXPECT_LT(menus.first().frame.height(), 300) << "the capture's menu opened, not the field's";

    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return opened().isEmpty(); }, 10s));
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+Return")));
    EXPECT_TRUE(waitForLog(QStringLiteral("Committed text annotation of 5 characters")))
        << "the field did not outlast its menu";
}

namespace {

// Fast strokes on a capture pinned at each scale factor of the screen.
class FastStrokeJourney : public ToolsJourney, public ::testing::WithParamInterface<int> {
protected:
    // The screen over `area` once it has stopped changing and `ready` holds.
    QImage settled(const QRect& area, const std::function<bool(const QImage&)>& ready)
    {
        QImage last;
        QImage now;
        TestEnvironment::waitFor([&] {
            now = grabScreen().copy(area);
            const bool same = !last.isNull() && now == last;
            last = now;
            return same && ready(now);
        }, 10s);
        return now;
    }
};

// Pixels where the two pictures differ by more than antialiasing does.
QList<QPoint> strongDifferences(const QImage& a, const QImage& b)
{
    QList<QPoint> found;
    if (a.size() != b.size())
        return {QPoint(-1, -1)};
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 60 || std::abs(qGreen(p) - qGreen(q)) > 60 || std::abs(qBlue(p) - qBlue(q)) > 60)
                found.append(QPoint(x, y));
        }
    return found;
}

}  // namespace

// A pen stroke drawn fast, the pointer jumping far between two events, shows
// as the one smooth line it will be while it is still being drawn: the screen
// just before the release shows what it shows after it, no gap in the line
// and no straight piece left over from an earlier moment.
TEST_P(FastStrokeJourney, AFastStrokeShowsWholeBeforeTheRelease)
{
    const int scale = GetParam();
    const QImage plain = plainPicture({400, 300});
    PictureWindow wallpaper(plain, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startAtScale(scale);
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(320, 260, 300, 240);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, plain, wallpaper.pos(), scale * pinnedCorner));
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
    ASSERT_TRUE(pressKeys(QStringLiteral("super+alt+p")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Switched to Pen")));

    // Corner to corner across the capture, one pointer event per sweep. Each
    // jump is on the screen before the next one comes, as when a hand is
    // faster than the events: the line is then painted a bit at a time, and
    // a repaint around the newest segment alone leaves the earlier bend
    // unpainted or stale.
    const QList<QPoint> path{{30, 30}, {270, 60}, {40, 100}, {260, 140}, {50, 170}, {250, 210}};
    const auto inked = [&](const QImage& shown, QPoint at) {
        return std::abs(qGray(shown.pixel(at)) - qGray(plain.pixel(0, 0))) > 60;
    };
    ASSERT_TRUE(xdotool({"mousemove", QString::number(area.left() + path.first().x()),
                         QString::number(area.top() + path.first().y()), "mousedown", "1"}));
    for (const QPoint& point : path.mid(1)) {
        ASSERT_TRUE(xdotool({"mousemove", QString::number(area.left() + point.x()), QString::number(area.top() + point.y())}));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return inked(grabScreen().copy(area), point); }))
            << "the line did not reach the pointer at (" << point.x() << ", " << point.y() << ")";
    }
    const QImage drawing = settled(area, [&](const QImage& shown) { return inked(shown, path.last()); });
    screenshot(QStringLiteral("drawing"));

    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("endStroke: Stroke with")));
    const QImage drawn = settled(area, [](const QImage&) { return true; });
    screenshot(QStringLiteral("drawn"));
    const QList<QPoint> differences = strongDifferences(drawing, drawn);
    EXPECT_TRUE(differences.isEmpty()) << "the line in progress differs from the finished one, first at ("
                                       << differences.value(0).x() << ", " << differences.value(0).y() << ") of the capture";
}

INSTANTIATE_TEST_SUITE_P(Scales, FastStrokeJourney, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

namespace {

// Two lines of text typed at each edge of a capture, at each scale factor.
class TextAtTheEdgesJourney : public ToolsJourney, public ::testing::WithParamInterface<int> {};

// Pixels that differ clearly between two grabs of the same place.
int inkBetween(const QImage& before, const QImage& after)
{
    int ink = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            ink += std::abs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > 60;
    return ink;
}

}  // namespace

// A text typed near an edge of the capture shows every character it holds:
// near the bottom the text grows upwards, near the right edge it moves left
// and breaks inside a word wider than its box, and none of it is cut off by
// the edge or by its box. Each capture holds one text, and each must show
// as much ink as the one typed in the middle, give or take antialiasing.
TEST_P(TextAtTheEdgesJourney, EveryLineOfATextShowsWhereverItIsTyped)
{
    const int scale = GetParam();
    const QImage plain = plainPicture({400, 300});
    startAtScale(scale);

    const struct { const char* edge; QPoint spot; } cases[] = {
        {"middle", {110, 90}},  {"top", {110, 2}},           {"bottom", {110, 256}},
        {"left", {1, 90}},      {"right", {357, 90}},        {"bottom right", {350, 250}},
        {"30 from the right", {330, 90}},
    };
    QList<QRect> areas;
    for (int i = 0; i < int(std::size(cases)); ++i)
        areas << QRect(140 + (i % 4) * 400, 160 + (i / 4) * 330, 360, 260);
    int reference = 0;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].edge);
        const QRect area = areas[i];
        PictureWindow wallpaper(plain, area.topLeft() - QPoint(20, 20));
        ASSERT_TRUE(wallpaper.showAndWait());
        ASSERT_TRUE(startCaptureByHotkey());
        ASSERT_TRUE(dragAndPin(area));
        wallpaper.hide();
        ASSERT_TRUE(waitForPixels(area, plain, wallpaper.pos(), scale * pinnedCorner));
        const QImage before = grabScreen().copy(area);
        if (i == 0) {
            ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
            ASSERT_TRUE(pressKeys(QStringLiteral("super+alt+t")));
            ASSERT_TRUE(waitForLog(QStringLiteral("Switched to Text")));
        }
        const QPoint spot = area.topLeft() + cases[i].spot;
        ASSERT_TRUE(xdotool({"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "1"}));
        ASSERT_TRUE(waitForLog(QStringLiteral("Started text entry at"), i + 1));
        ASSERT_TRUE(xdotool({"type", "--delay", "30", "Approved"}));
        ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
        ASSERT_TRUE(xdotool({"type", "--delay", "30", "by finance"}));
        ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+Return")));
        ASSERT_TRUE(waitForLog(QStringLiteral("Committed text annotation"), i + 1));
        // The committed text once the screen has stopped changing.
        int ink = -1;
        TestEnvironment::waitFor([&] {
            const int now = inkBetween(before, grabScreen().copy(area));
            const bool settled = now == ink && now > 0;
            ink = now;
            return settled;
        }, 10s);
        if (i == 0)
            reference = ink;
        else
            EXPECT_GT(ink, reference * 92 / 100) << "the text shows " << ink << " pixels of ink, the middle one " << reference;
    }
    screenshot(QStringLiteral("texts"));
}

INSTANTIATE_TEST_SUITE_P(Scales, TextAtTheEdgesJourney, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

namespace {

// A capture zoomed to 150 % before a text is typed on it, at each scale factor.
class ZoomedTextJourney : public ToolsJourney, public ::testing::WithParamInterface<int> {};

// The letters text recognition reads, in order, lower case, without spaces:
// a line broken elsewhere reads the same, a line cut short does not.
QString lettersOn(const QRect& area)
{
    QString letters;
    for (const QChar c : textOnScreen(area))
        if (c.isLetter())
            letters += c.toLower();
    return letters;
}

}  // namespace

// A text typed while the capture is zoomed to 150 % is committed at the size
// and in the box it was typed in, and reads whole there, at 100 % and back
// at 150 %.
TEST_P(ZoomedTextJourney, ATextTypedAt150PercentReadsWholeAtEveryZoom)
{
    const int scale = GetParam();
    const QImage plain = plainPicture({520, 200});
    startAtScale(scale);
    // High on the screen: the capture's menu, twice as tall at 2x, opens
    // below the pointer there.
    PictureWindow wallpaper(plain, QPoint(380, 20));
    ASSERT_TRUE(wallpaper.showAndWait());
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(400, 60, 480, 160);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, plain, wallpaper.pos(), scale * pinnedCorner));
    const QString capture = captureOver(area);
    ASSERT_FALSE(capture.isEmpty());
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
    ASSERT_TRUE(pressKeys(QStringLiteral("super+alt+t")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Switched to Text")));

    // The zoom chosen from the capture's menu; the capture's frame once it shows it.
    QString why;
    const auto zoomTo = [&](const char* item, double zoom) {
        const QSize size = (QSizeF(area.size()) * zoom).toSize();
        if (!chooseFromCaptureSubmenu(frameOf(capture), QStringLiteral("Zoom"), QString::fromLatin1(item), &why))
            return QRect();
        why = QStringLiteral("the capture's frame stayed %1x%2").arg(frameOf(capture).width()).arg(frameOf(capture).height());
        return TestEnvironment::waitFor([&] { return frameOf(capture).size() == size; }) ? frameOf(capture) : QRect();
    };
    const QRect zoomed = zoomTo("150%", 1.5);
    ASSERT_FALSE(zoomed.isEmpty()) << "the capture did not zoom to 150%: " << why.toStdString();
    const QPoint spot = zoomed.topLeft() + QPoint(12, 30) * scale;
    ASSERT_TRUE(xdotool({"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "1"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("Started text entry at")));
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "Approved by finance team"}));
    screenshot(QStringLiteral("typed at 150%"));
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+Return")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Committed text annotation")));

    const QString whole = QStringLiteral("approvedbyfinanceteam");
    QString read;
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return (read = lettersOn(zoomed)) == whole; }, 20s))
        << "at 150% it reads " << read.toStdString();
    screenshot(QStringLiteral("committed at 150%"));
    const QRect actual = zoomTo("100% (Actual Size)", 1.0);
    ASSERT_FALSE(actual.isEmpty()) << "the capture did not zoom to 100%: " << why.toStdString();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return (read = lettersOn(actual)) == whole; }, 20s))
        << "at 100% it reads " << read.toStdString();
    screenshot(QStringLiteral("at 100%"));
    const QRect again = zoomTo("150%", 1.5);
    ASSERT_FALSE(again.isEmpty()) << "the capture did not zoom back to 150%: " << why.toStdString();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return (read = lettersOn(again)) == whole; }, 20s))
        << "back at 150% it reads " << read.toStdString();
    screenshot(QStringLiteral("back at 150%"));
}

INSTANTIATE_TEST_SUITE_P(Scales, ZoomedTextJourney, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });
