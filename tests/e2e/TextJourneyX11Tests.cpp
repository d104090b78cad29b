// Text read from a capture: the user pins a capture of a window showing text,
// opens text selection by its hotkey, selects all or only some lines with the
// pointer, copies, and pastes the text elsewhere.
#include "support/JourneySupport.h"
#include "support/RenderedText.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMap>
#include <QScreen>

#include <functional>

using namespace Journey;

namespace {

class TextJourney : public JourneyTest {
protected:
    // Pins `page` shown at `topLeft`, opens text selection by its hotkey, waits
    // for the recognised lines and clicks into the selection (on a spot
    // without text) so it takes the keys. The capture's area. `scale`: the
    // program's QT_SCALE_FACTOR.
    QRect pinAndSelectText(const QImage& page, QPoint topLeft, int scale = 1)
    {
        QProcessEnvironment extra;
        if (scale != 1)
            extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        PictureWindow window(page, topLeft);
        const QRect area(topLeft, page.size());
        [&] {
            ASSERT_TRUE(window.showAndWait());
            startReadyProgram({}, extra);
            ASSERT_TRUE(startCaptureByHotkey());
            ASSERT_TRUE(dragAndPin(area));
            window.hide();
            // Inside the edge line, one point wide.
            const QRect inside = area.adjusted(scale - 1, scale - 1, 1 - scale, 1 - scale);
            ASSERT_TRUE(waitForPixels(inside, page, area.topLeft(), scale * pinnedCorner));
            screenshot(QStringLiteral("pinned"));

            ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+t")));
            ASSERT_TRUE(waitForLog(QStringLiteral("OCR text selection triggered via hotkey")));
            // Recognition runs off the GUI thread; the lines it found get a
            // light frame over the dimmed capture, and the selected ones a blue
            // one. A light page is as light as the frames until it is dimmed:
            // the frames count only over a dimmed page, or Select All could be
            // pressed before there is anything to select.
            const QPoint blank = area.topLeft() + QPoint(area.width() - 30, 15);
            ASSERT_TRUE(TestEnvironment::waitFor([&] {
                return qGray(grabScreen().pixel(blank)) < 200 && textFramePixels(area, TextFrame::found) > 100;
            }, 30s)) << "recognition marked no lines";
            screenshot(QStringLiteral("recognised"));
            const QString capture = windowCovering(area);
            ASSERT_FALSE(capture.isEmpty());
            ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(blank.x()), QString::number(blank.y()), "click", "1"}));
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return activeWindow() == capture; }))
                << "the click did not give the capture the keyboard";
        }();
        return area;
    }

    // Return copies the selection; the text another program pastes.
    QString copied()
    {
        QString text;
        if (pressKeys(QStringLiteral("Return")))
            TestEnvironment::waitFor([&] { return !(text = clipboardText()).isEmpty(); }, 10s);
        return text;
    }
};

}  // namespace

TEST_F(TextJourney, RecognisedTextIsCopiedFromACapture)
{
    writePreferences(setUpDone());
    const QImage page = RenderedText::render(QSize(520, 160), {
        {QStringLiteral("Quarterly harvest report"), 22, 20, 45},
        {QStringLiteral("Invoice number 4721 is overdue"), 22, 20, 90},
        {QStringLiteral("Meeting moved to Thursday"), 22, 20, 135},
    });
    const QRect area = pinAndSelectText(page, QPoint(300, 250));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return textFramePixels(area, TextFrame::selected) > 100; }))
        << "select all marked no line as selected";
    const QString text = copied();
    ASSERT_FALSE(text.isEmpty()) << "no text on the clipboard";
    screenshot(QStringLiteral("selected"));

    // Recognition may stumble over a letter; the words a user looks for are there.
    for (const char* word : {"Quarterly", "harvest", "4721", "overdue", "Thursday"})
        EXPECT_TRUE(text.contains(QLatin1String(word), Qt::CaseInsensitive)) << word << " missing from: " << text.toStdString();
    // The lines come in reading order.
    EXPECT_LT(text.indexOf(QStringLiteral("harvest"), 0, Qt::CaseInsensitive),
              text.indexOf(QStringLiteral("Thursday"), 0, Qt::CaseInsensitive));
}

// Only the lines the user picked with the pointer are copied, in reading
// order, one a line: by a click and a Ctrl+click on two lines apart, and by
// a band dragged from empty space across two neighbouring lines.
TEST_F(TextJourney, OnlyTheLinesPickedWithThePointerAreCopied)
{
    const QStringList lines{QStringLiteral("Quarterly harvest report"), QStringLiteral("Invoice number 4721 is overdue"),
                            QStringLiteral("Meeting moved to Thursday")};
    QList<QRect> ink;
    const QImage page = RenderedText::render(QSize(520, 160), {
        {lines[0], 22, 20, 45},
        {lines[1], 22, 20, 90},
        {lines[2], 22, 20, 135},
    }, &ink);
    ASSERT_EQ(ink.size(), 3);
    const struct {
        const char* how;
        std::function<bool(const QRect& area)> pick;
        QString expected;
    } ways[] = {
        {"click, then Ctrl+click", [&](const QRect& area) {
             const QPoint first = area.topLeft() + ink[2].center();
             const QPoint second = area.topLeft() + ink[0].center();
             return xdotool({"mousemove", "--sync", QString::number(first.x()), QString::number(first.y()), "click", "1"}) &&
                    xdotool({"mousemove", "--sync", QString::number(second.x()), QString::number(second.y()), "keydown",
                             "ctrl", "click", "1", "keyup", "ctrl"});
         }, lines[0] + QLatin1Char('\n') + lines[2]},
        {"a band from empty space", [&](const QRect& area) {
             // From right of the longest line, left and down across the
             // second and third lines only.
             const QPoint from = area.topLeft() + QPoint(page.width() - 10, ink[1].top() + 4);
             const QPoint to = area.topLeft() + QPoint(ink[2].center().x(), ink[2].center().y());
             return drag(from, to);
         }, lines[1] + QLatin1Char('\n') + lines[2]},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        writePreferences(setUpDone());
        QFile::remove(logPath());  // each start waits for its own lines
        const QRect area = pinAndSelectText(page, QPoint(300, 250));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(way.pick(area));
        screenshot(QStringLiteral("picked"));
        EXPECT_EQ(copied().toStdString(), way.expected.toStdString());
        stopProgram();
    }
}

// A capture too narrow for the toolbar, pinned against the screen's left
// edge: the toolbar floats under it, whole on the screen, and its buttons
// work there. Select All, then Copy, puts every line on the clipboard.
TEST_F(TextJourney, TheFloatingToolbarOfANarrowCaptureCopiesEveryLine)
{
    writePreferences(setUpDone());
    const QImage page = RenderedText::render(QSize(260, 160), {
        {QStringLiteral("Harvest report"), 22, 20, 45},
        {QStringLiteral("Invoice 4721"), 22, 20, 90},
        {QStringLiteral("Thursday"), 22, 20, 135},
    });
    const QRect area = pinAndSelectText(page, QPoint(10, 250));
    ASSERT_FALSE(HasFatalFailure());
    // Under the capture, from the screen's left edge.
    const QRect under(0, area.bottom() + 1, 700, 120);
    const auto clickButton = [&](const QString& title) {
        QRect button;
        // One reading can take seconds on a busy machine; a few tries are allowed.
        if (!TestEnvironment::waitFor([&] { return !(button = findButtonOnScreen(under, title)).isEmpty(); }, 60s))
            return false;
        return xdotool({"mousemove", "--sync", QString::number(button.center().x()), QString::number(button.center().y()),
                        "click", "1"});
    };
    ASSERT_TRUE(clickButton(QStringLiteral("Select All"))) << "no whole Select All under the capture";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return textFramePixels(area, TextFrame::selected) > 100; }))
        << "Select All marked no line as selected";
    screenshot(QStringLiteral("selected"));
    ASSERT_TRUE(clickButton(QStringLiteral("Copy"))) << "no Copy under the capture";
    QString text;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(text = clipboardText()).isEmpty(); }, 10s))
        << "no text on the clipboard";
    for (const char* word : {"Harvest", "4721", "Thursday"})
        EXPECT_TRUE(text.contains(QLatin1String(word), Qt::CaseInsensitive)) << word << " missing from: " << text.toStdString();
}

// On a screen narrower than the toolbar (here 1920 pixels at five times, 384
// points), in German, whose buttons are the widest: the floating toolbar puts
// its buttons on two rows, each whole on the screen, and they work there.
TEST_F(TextJourney, OnAScreenNarrowerThanTheToolbarEveryButtonIsWholeAndWorks)
{
    QJsonObject preferences = setUpDone();
    preferences.insert(QStringLiteral("AppLanguage"), QStringLiteral("de"));
    writePreferences(preferences);
    const QImage page = RenderedText::render(QSize(600, 200), {
        {QStringLiteral("Harvest report"), 22, 20, 45},
        {QStringLiteral("Invoice 4721"), 22, 20, 100},
        {QStringLiteral("Thursday"), 22, 20, 160},
    });
    const QRect area = pinAndSelectText(page, QPoint(200, 150), 5);
    ASSERT_FALSE(HasFatalFailure());
    // The panel's two rows of buttons under the capture, five times their size.
    const QRect below(0, area.bottom() + 1, QGuiApplication::primaryScreen()->geometry().width(), 500);
    QMap<QString, QRect> buttons;
    // One reading can take seconds on a busy machine; a few tries are allowed.
    const QStringList titles{QStringLiteral("Alles auswählen"), QStringLiteral("Abbrechen"), QStringLiteral("Kopieren"),
                             QStringLiteral("Leeren")};
    TestEnvironment::waitFor([&] {
        for (const QString& title : titles)
            if (!buttons.contains(title))
                if (const QRect found = findButtonOnScreen(below, title); !found.isEmpty())
                    buttons.insert(title, found);
        return buttons.size() == titles.size();
    }, 60s);
    screenshot(QStringLiteral("toolbar"));
    for (const QString& title : titles)
        EXPECT_TRUE(buttons.contains(title)) << title.toStdString() << " is not whole on the screen";
    ASSERT_EQ(buttons.size(), titles.size());
    EXPECT_GT(buttons.value(QStringLiteral("Leeren")).top(), buttons.value(QStringLiteral("Alles auswählen")).bottom())
        << "the buttons are on one row";
    ASSERT_TRUE(XTools::clickAt(buttons.value(QStringLiteral("Alles auswählen")).center()));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return textFramePixels(area, TextFrame::selected) > 100; }))
        << "Select All marked no line as selected";
    ASSERT_TRUE(XTools::clickAt(buttons.value(QStringLiteral("Kopieren")).center()));
    QString text;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(text = clipboardText()).isEmpty(); }, 10s))
        << "no text on the clipboard";
    for (const char* word : {"Harvest", "4721", "Thursday"})
        EXPECT_TRUE(text.contains(QLatin1String(word), Qt::CaseInsensitive)) << word << " missing from: " << text.toStdString();
}
