/*
 * Checks a text selection overlay from recognition to its result: lines arrive from a fake
 * recognizer, synthetic mouse and key events select them, and the outcome is read back from
 * callbacks, a recorded drag or a recorded opened URL. The fixture's make() starts an overlay and
 * makeRecognized() also waits for its lines, so tests that need the state before recognition hold
 * the recognizer first. Boxes count y from the bottom while Qt events count it from the top, and
 * the fixture's helpers convert between them. Later tests cover where the toolbar sits and how it
 * fits in each listed language, restoring English in the shared language manager afterwards.
 */
#include "support/FakeTextRecognizer.h"
#include "support/RecordingUrlOpener.h"
#include "UI/TextSelectionOverlay.h"
#include "support/TestEnvironment.h"
#include "support/TextFit.h"
#include "Core/LanguageManager.h"
#include "Platform/Desktop.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Four lines in recognition order on a 400 x 300 view. Boxes are normalised
// with the origin at the bottom-left.
RecognizedLine recognized(const char* text, QRectF box)
{
    return RecognizedLine{QString::fromUtf8(text), box, 90};
}

// The four boxes leave gaps that tests aim at: nothing lies below y 0.40, nothing left of x 0.05,
// and y 0.66 to 0.80 is empty between link and title. Moving a box can turn a click on nothing
// into a click on a line.
const QRectF titleBox(0.05, 0.80, 0.60, 0.08);
const QRectF linkBox(0.05, 0.60, 0.70, 0.06);
// This box and plainBox share one row, x 0.05 to 0.45 and 0.55 to 0.95, so joined text has to
// order them left to right.
const QRectF dateBox(0.05, 0.40, 0.40, 0.06);
const QRectF plainBox(0.55, 0.40, 0.40, 0.06);

TextRecognitionResult fourLines()
{
    return {{recognized("Release notes", titleBox), recognized("See https://example.com/notes", linkBox),
             recognized("Due 2026-12-14", dateBox), recognized("plain words", plainBox)},
            {}};
}

class TextSelectionOverlayTest : public ::testing::Test {
protected:
    // The result is set before the overlay exists because creating the overlay is what sets
    // recognition going; no test starts it by hand. The callbacks capture the fixture, so the
    // overlay must not outlive it.
    std::unique_ptr<TextSelectionOverlay> make(QSize size = {400, 300}, TextRecognitionResult result = fourLines())
    {
        recognizer.setResult(std::move(result));
        auto overlay = std::make_unique<TextSelectionOverlay>(
            QRect(QPoint(0, 0), size), QImage(size, QImage::Format_RGB32),
            [this](const QString& text) { completed.append(text); }, [this] { ++cancelled; }, nullptr,
            TextSelectionServices{&recognizer, &opener});
        // Stands in for running the drag, which would otherwise wait in its own event loop for a
        // drop. It records what was offered and reports a completed copy at once, so a test can go
        // on right after the mouse move.
        overlay->setDragRunner([this](QDrag& drag, Qt::DropActions actions) {
            dragged.append(drag.mimeData()->text());
            dragFormats = drag.mimeData()->formats();
            dragActions = actions;
            dragPixmapSize = drag.pixmap().size();
            return Qt::CopyAction;
        });
        return overlay;
    }

    std::unique_ptr<TextSelectionOverlay> makeRecognized(QSize size = {400, 300},
                                                         TextRecognitionResult result = fourLines())
    {
        auto overlay = make(size, std::move(result));
        // Checked with EXPECT because Google Test's ASSERT macros return without a value and so
        // cannot be used in a function that returns the overlay.
        const bool finished = TestEnvironment::waitFor([&] { return overlay->isRecognitionFinished(); });
        EXPECT_TRUE(finished);
        return overlay;
    }

    // The Qt position (y down) at fractions of the view, measured from its
    // bottom-left like the boxes.
    static QPointF at(const TextSelectionOverlay& view, double fx, double fy)
    {
        // Flips y for Qt: on a 400 x 300 view (0.5, 0.55) becomes (200, 300 - 165) = (200, 135).
        return QPointF(fx * view.width(), view.height() - fy * view.height());
    }
    static QPointF centre(const TextSelectionOverlay& view, const QRectF& box)
    {
        return at(view, box.center().x(), box.center().y());
    }

    // Builds events as a left-button gesture. A move is caused by no button but still has the left
    // one held, while a release names the left button and leaves none held. Each move sent here is
    // therefore a move during a press.
    static void mouse(TextSelectionOverlay& view, QEvent::Type type, QPointF p, Qt::KeyboardModifiers mods = {})
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, p, view.mapToGlobal(p), button, buttons, mods);
        QApplication::sendEvent(&view, &event);
    }
    static void click(TextSelectionOverlay& view, QPointF p, Qt::KeyboardModifiers mods = {})
    {
        mouse(view, QEvent::MouseButtonPress, p, mods);
        mouse(view, QEvent::MouseButtonRelease, p, mods);
    }
    static void key(TextSelectionOverlay& view, int key, Qt::KeyboardModifiers mods = {}, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&view, &event);
    }
    // One flag per line in recognition order, so a whole selection can be compared at once.
    static QList<bool> selection(const TextSelectionOverlay& view)
    {
        QList<bool> flags;
        for (const TextRegion& region : view.textRegions())
            flags.append(region.isSelected);
        return flags;
    }
    // Starts from an empty selection and ctrl-clicks the centre of each line. Ctrl-click toggles,
    // so a line listed twice would end up unselected, and the centre must not lie in an earlier
    // line's box, which would take the click.
    static void select(TextSelectionOverlay& view, QList<int> lines)
    {
        view.clearSelection();
        for (int line : lines)
            click(view, centre(view, view.textRegions()[line].boundingBox), Qt::ControlModifier);
    }

    void TearDown() override
    {
        // Release comes before the wait: a recognition still held would keep its pool thread busy
        // and waitForDone() would not return. The wait in turn keeps the recognizer alive until no
        // worker can be using it.
        recognizer.release();
        QThreadPool::globalInstance()->waitForDone();
    }

    // The overlay gets only the addresses of these two, so both have to outlive every view made
    // from them.
    FakeTextRecognizer recognizer;
    RecordingUrlOpener opener;
    QStringList completed;
    int cancelled = 0;
    QStringList dragged;
    // The formats, actions and pixmap size describe the latest drag only, while dragged keeps the
    // text of each one.
    QStringList dragFormats;
    Qt::DropActions dragActions;
    QSize dragPixmapSize;
};

}  // namespace

TEST_F(TextSelectionOverlayTest, RecognisesOffTheGuiThreadAndTakesTheLinesInOnIt)
{
    // Held before the overlay is made, so the empty list and the hint can be checked without
    // racing the worker.
    recognizer.holdResults();
    auto view = make();
    EXPECT_TRUE(view->textRegions().isEmpty());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Click text to select it"));

    QThread* deliveredOn = nullptr;
    // Connected without a context object, so the lambda runs on whichever thread emits the signal.
    // That makes currentThread() show where the result was delivered; a context object could move
    // the call to its own thread and hide a wrong one.
    QObject::connect(view.get(), &TextSelectionOverlay::recognitionFinished,
                     [&] { deliveredOn = QThread::currentThread(); });
    recognizer.release();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return view->isRecognitionFinished(); }));
    EXPECT_EQ(deliveredOn, qApp->thread());
    EXPECT_EQ(recognizer.calls(), 1);

    const QList<TextRegion>& regions = view->textRegions();
    ASSERT_EQ(regions.size(), 4);
    EXPECT_EQ(regions[0].text, QStringLiteral("Release notes"));
    EXPECT_EQ(regions[0].boundingBox, titleBox);
    EXPECT_FALSE(regions[0].detectedData.has_value());
    ASSERT_TRUE(regions[1].detectedData.has_value());
    EXPECT_EQ(regions[1].detectedData->type, DetectedDataType::link);
    EXPECT_EQ(regions[1].detectedData->url, QUrl(QStringLiteral("https://example.com/notes")));
    ASSERT_TRUE(regions[2].detectedData.has_value());
    EXPECT_EQ(regions[2].detectedData->type, DetectedDataType::date);
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("4 text regions found"));
}

TEST_F(TextSelectionOverlayTest, LinesWithoutTextAreSkippedAndTheRestKeepTheirOrder)
{
    // The middle line has no text, so the third line becomes region 1: indexes count the kept
    // regions, not the recognizer's lines.
    auto view = makeRecognized({400, 300}, {{recognized("first", titleBox), recognized("", linkBox),
                                             recognized("third", dateBox)},
                                            {}});
    ASSERT_EQ(view->textRegions().size(), 2);
    EXPECT_EQ(view->textRegions()[0].text, QStringLiteral("first"));
    EXPECT_EQ(view->textRegions()[1].text, QStringLiteral("third"));

    // A result with no lines is a success and reports a count of 0, unlike the failure in the next
    // test.
    auto empty = makeRecognized({400, 300}, TextRecognitionResult{});
    EXPECT_EQ(empty->statusLabel()->text(), QStringLiteral("0 text regions found"));
}

TEST_F(TextSelectionOverlayTest, AFailedRecognitionIsShownInsteadOfTheHintAndStaysShown)
{
    auto view = makeRecognized({400, 300}, TextRecognitionResult::failure(QStringLiteral("model missing")));
    EXPECT_TRUE(view->textRegions().isEmpty());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Text recognition failed"));
    click(*view, at(*view, 0.5, 0.5));  // a later refresh keeps saying so
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Text recognition failed"));

    // An engine that throws is a failure too, not a crash or a silent hint.
    struct Throwing : TextRecognizer {
        TextRecognitionResult recognize(const QImage&) override { throw std::runtime_error("engine broke"); }
    } throwing;
    // Built directly with no image and no callbacks, as only the status matters here. The
    // recognizer is declared before the overlay and is therefore destroyed after it.
    TextSelectionOverlay other(QRect(0, 0, 400, 300), QImage(), nullptr, nullptr, nullptr, {&throwing, &opener});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return other.isRecognitionFinished(); }));
    EXPECT_EQ(other.statusLabel()->text(), QStringLiteral("Text recognition failed"));
}

TEST_F(TextSelectionOverlayTest, AViewClosedBeforeTheResultArrivesIsLeftAlone)
{
    recognizer.holdResults();
    bool finished = false;
    {
        auto view = make();
        QObject::connect(view.get(), &TextSelectionOverlay::recognitionFinished, [&] { finished = true; });
        // Waits until the worker is inside the recognizer, so the view closes in the middle of a
        // recognition and not before it began.
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return recognizer.calls() == 1; }));
    }
    recognizer.release();
    // The order matters: the released worker must finish first, and only then can processEvents()
    // deliver whatever it posted to this thread. Checking earlier could pass merely because
    // nothing had arrived yet.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
}

TEST_F(TextSelectionOverlayTest, ClicksCtrlClicksAndTheRubberBandSelectLines)
{
    auto view = makeRecognized();
    const auto c = [&](int line) { return centre(*view, view->textRegions()[line].boundingBox); };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    using F = QList<bool>;

    click(*view, c(1));
    EXPECT_EQ(selection(*view), (F{false, true, false, false})) << "a click selects only that line";
    click(*view, c(3), ctrl);
    EXPECT_EQ(selection(*view), (F{false, true, false, true})) << "ctrl-click adds";
    click(*view, at(*view, 0.9, 0.1), ctrl);
    EXPECT_EQ(selection(*view), (F{false, true, false, true})) << "ctrl-click on nothing keeps";
    click(*view, c(1), ctrl);
    EXPECT_EQ(selection(*view), (F{false, false, false, true})) << "ctrl-click on a selected line removes it";
    EXPECT_FALSE(view->potentialDrag());
    click(*view, at(*view, 0.9, 0.1));
    EXPECT_EQ(selection(*view), (F{false, false, false, false})) << "a click on nothing clears";

    // A band from empty space selects exactly what it touches at each step,
    // replacing the selection even with Ctrl held.
    click(*view, c(0));
    // The band starts at (0.02, 0.70), left of each box and between the title and the link, so the
    // press hits no line and the title selected just before is dropped once the band moves.
    mouse(*view, QEvent::MouseButtonPress, at(*view, 0.02, 0.70), ctrl);
    EXPECT_TRUE(view->isDragging());
    mouse(*view, QEvent::MouseMove, at(*view, 0.30, 0.62), ctrl);
    EXPECT_EQ(selection(*view), (F{false, true, false, false}));
    // The band now spans x 0.02 to 0.60 and y 0.42 to 0.70. It reaches into the date's row (0.40
    // to 0.46) and past the plain line's left edge at 0.55, so both join the link.
    mouse(*view, QEvent::MouseMove, at(*view, 0.60, 0.42), ctrl);
    EXPECT_EQ(selection(*view), (F{false, true, true, true}));
    // Pulled back to y 0.50, above that row's top at 0.46, the band lets go of both lines again.
    // The selection is worked out anew at each move and does not pile up.
    mouse(*view, QEvent::MouseMove, at(*view, 0.30, 0.50), ctrl);
    EXPECT_EQ(selection(*view), (F{false, true, false, false}));
    mouse(*view, QEvent::MouseButtonRelease, at(*view, 0.30, 0.50), ctrl);
    EXPECT_FALSE(view->isDragging());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("1 selected (Link)"));

    // A press on an unselected line followed by a move draws no band.
    click(*view, at(*view, 0.9, 0.1));
    // The press itself selects the line. Since the line was not selected beforehand, the move that
    // follows starts neither a band nor a text drag.
    mouse(*view, QEvent::MouseButtonPress, c(0));
    mouse(*view, QEvent::MouseMove, at(*view, 0.9, 0.1));
    EXPECT_FALSE(view->isDragging());
    EXPECT_TRUE(dragged.isEmpty());
    mouse(*view, QEvent::MouseButtonRelease, at(*view, 0.9, 0.1));
    EXPECT_EQ(selection(*view), (F{true, false, false, false}));
}

TEST_F(TextSelectionOverlayTest, APressOnOverlappingLinesActsOnTheEarliest)
{
    const QRectF shared(0.1, 0.5, 0.5, 0.1);
    // The second box is the first shifted right by 0.1, so they overlap for x 0.2 to 0.6. The
    // click at (0.3, 0.55) is inside both, and the line recognised first wins.
    auto view = makeRecognized({400, 300}, {{recognized("under", shared), recognized("over", shared.adjusted(0.1, 0, 0.1, 0))}, {}});
    click(*view, at(*view, 0.3, 0.55));
    EXPECT_EQ(selection(*view), (QList<bool>{true, false}));
}

TEST_F(TextSelectionOverlayTest, PressingASelectedLineNarrowsTheSelectionOrDragsItOut)
{
    auto view = makeRecognized();
    const QPointF onDate = centre(*view, dateBox);

    // Press and release on the same spot: only that line stays selected.
    select(*view, {0, 2, 3});
    // A press on a selected line decides nothing yet: release without a real move narrows the
    // selection to this line, while a move of more than 5 turns the press into a drag of the whole
    // selection.
    mouse(*view, QEvent::MouseButtonPress, onDate);
    EXPECT_TRUE(view->potentialDrag());
    mouse(*view, QEvent::MouseMove, onDate + QPointF(3, 4));  // exactly 5: not yet
    mouse(*view, QEvent::MouseButtonRelease, onDate + QPointF(3, 4));
    EXPECT_TRUE(dragged.isEmpty());
    EXPECT_EQ(selection(*view), (QList<bool>{false, false, true, false}));

    // The same press with a move of 6 drags all three out in reading order.
    select(*view, {0, 2, 3});
    mouse(*view, QEvent::MouseButtonPress, onDate);
    mouse(*view, QEvent::MouseMove, onDate + QPointF(6, 0));
    ASSERT_EQ(dragged.size(), 1);
    EXPECT_EQ(dragged[0], QStringLiteral("Release notes\nDue 2026-12-14\nplain words"));
    EXPECT_EQ(dragFormats, QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(dragActions, Qt::DropActions(Qt::CopyAction));
    // Starting the drag ends the pending press, so the release below no longer narrows the
    // selection to the date.
    EXPECT_FALSE(view->potentialDrag());
    mouse(*view, QEvent::MouseButtonRelease, onDate + QPointF(6, 0));
    EXPECT_EQ(selection(*view), (QList<bool>{true, false, true, true})) << "a drag keeps the selection";

    // The drag image covers all selected lines, however far apart.
    const QRectF frame = view->dragFrame();
    // On 400 x 300 the title is (20, 240, 240, 24) and the plain line (220, 120, 160, 18), y up,
    // which unite to (20, 120, 360, 144). The date lies within that already.
    EXPECT_EQ(frame, view->convertNormalizedRect(titleBox).united(view->convertNormalizedRect(plainBox)));
    EXPECT_EQ(dragPixmapSize, view->convertNormalizedRect(titleBox).united(view->convertNormalizedRect(plainBox)).toAlignedRect().size());
}

TEST_F(TextSelectionOverlayTest, DraggedTextIsReadWhenTheDropAsksForIt)
{
    auto view = makeRecognized();
    select(*view, {3});
    // The caller owns the returned data. Only the last line is selected when it is created; the
    // title is added afterwards and still appears in the text, so the text is read on request, not
    // stored at the start.
    std::unique_ptr<QMimeData> data(view->createDragMimeData());
    select(*view, {3, 0});
    EXPECT_EQ(data->text(), QStringLiteral("Release notes\nplain words"));
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), QByteArray("Release notes\nplain words"));
    EXPECT_FALSE(data->hasHtml());
    EXPECT_FALSE(data->hasUrls());

    // No selected line: no drag begins.
    view->clearSelection();
    view->startDragSession(QPointF(10, 10));
    EXPECT_TRUE(dragged.isEmpty());
}

TEST_F(TextSelectionOverlayTest, KeysCopyCancelAndSelectAll)
{
    auto view = makeRecognized();
    // Return with nothing selected must not complete with empty text; it only changes the status.
    // Enter on the keypad, used below, takes the same path as Return.
    key(*view, Qt::Key_Return);
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("No text selected"));

    key(*view, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    EXPECT_EQ(selection(*view), (QList<bool>{true, true, true, true}));
    key(*view, Qt::Key_Enter);
    ASSERT_EQ(completed.size(), 1);
    // Rows top-down, the two lines of one row left to right, no trailing line feed.
    EXPECT_EQ(completed[0],
              QStringLiteral("Release notes\nSee https://example.com/notes\nDue 2026-12-14\nplain words"));

    EXPECT_EQ(cancelled, 0);
    key(*view, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    key(*view, Qt::Key_B);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(completed.size(), 1);
}

TEST_F(TextSelectionOverlayTest, StatusLineAndOpenButtonFollowTheSelection)
{
    auto view = makeRecognized();
    struct Case {
        QList<int> lines;
        const char* status;
        bool openShown;
    };
    // Without detected data the status counts against the total; with some it names a kind and the
    // Open button appears. In {3, 2} only the date carries data, yet both lines are counted.
    const Case cases[] = {
        {{}, "4 text regions found", false},
        {{0}, "1 of 4 selected", false},
        {{0, 3}, "2 of 4 selected", false},
        {{1}, "1 selected (Link)", true},
        {{3, 2}, "2 selected (Data)", true},
        {{2, 1}, "2 selected (Link)", true},  // the first in recognition order names the kind
    };
    for (const Case& c : cases) {
        select(*view, c.lines);
        EXPECT_EQ(view->statusLabel()->text(), QString::fromUtf8(c.status));
        // The view is never shown here, so isVisible() would be false for the button in each case.
        // isVisibleTo() asks whether it would show if the view did.
        EXPECT_EQ(view->openButton()->isVisibleTo(view.get()), c.openShown) << c.status;
        EXPECT_EQ(view->openButton()->isEnabled(), c.openShown) << c.status;
    }
}

TEST_F(TextSelectionOverlayTest, OpenHandsOnOnlyTheFirstAllowedLink)
{
    auto view = makeRecognized(
        {400, 300},
        {{recognized("Due 2026-12-14", titleBox), recognized("open file:///etc/passwd", linkBox),
          recognized("pelloquin://capture?delay=3", dateBox), recognized("javascript:alert(1) or mail ann@example.com", plainBox),
          recognized("call +1 650 253 0000", QRectF(0.1, 0.1, 0.5, 0.05))},
         {}});
    struct Case {
        QList<int> lines;
        QList<QUrl> opened;
    };
    const Case cases[] = {
        {{0}, {}},                                     // a date has no link
        {{1, 2}, {}},                                  // files and our own links are no links
        {{3}, {QUrl(QStringLiteral("mailto:ann@example.com"))}},
        {{4}, {QUrl(QStringLiteral("tel:+16502530000"))}},
        {{0, 1, 2, 3, 4}, {QUrl(QStringLiteral("mailto:ann@example.com"))}},  // first in recognition order
    };
    for (const Case& c : cases) {
        // The opener collects URLs across cases, so it is emptied to compare just this case's.
        opener.opened.clear();
        select(*view, c.lines);
        // Called directly and not through the button, so the choice of link is checked even for
        // selections with nothing to open. With all five lines selected, both the mail and the
        // phone line qualify, and only the mail link, recognised earlier, is opened.
        view->openSelectedData();
        EXPECT_EQ(opener.opened, c.opened);
    }
}

TEST_F(TextSelectionOverlayTest, BoxesFollowTheViewWhenItIsResized)
{
    auto view = makeRecognized();
    // The converted box is scaled but keeps y up: 0.60 x 300 = 180 is the distance from the bottom
    // edge, not the top.
    EXPECT_EQ(view->convertNormalizedRect(linkBox), QRectF(20, 180, 280, 18));
    // Shown first because Qt holds back the resize event of a hidden widget until it is shown.
    view->show();
    view->resize(800, 600);
    EXPECT_EQ(view->convertNormalizedRect(linkBox), QRectF(40, 360, 560, 36));
    EXPECT_EQ(recognizer.calls(), 1);
    // Converts y 370 from the bottom into Qt's coordinates. The link now spans 360 to 396; at the
    // old size it ended at 198, so the click only hits if the boxes followed the resize.
    click(*view, QPointF(50, 600 - 370));
    EXPECT_EQ(selection(*view), (QList<bool>{false, true, false, false}));
    // The inside toolbar stays centred, 10 above the bottom edge.
    const QSize toolbar = view->toolbarContentSize();
    EXPECT_EQ(view->toolbarView()->geometry(),
              QRect(QPoint((800 - toolbar.width()) / 2, 600 - 10 - toolbar.height()), toolbar));
}

// Inside only where the whole toolbar fits with its margins and covers no
// recognised line; at the bottom, else at the top, else floating. The
// lines' boxes are normalised, y up; the view is 600 x 300.
TEST_F(TextSelectionOverlayTest, TheToolbarSitsInsideOnlyWhereItFitsAndCoversNoLine)
{
    const QRectF bottomLine(0.1, 0.05, 0.8, 0.1), middleLine(0.1, 0.45, 0.8, 0.1), topLine(0.1, 0.85, 0.8, 0.1);
    const auto lines = [](QList<QRectF> boxes) {
        TextRecognitionResult result;
        for (const QRectF& box : boxes)
            result.lines.append(recognized("words", box));
        return result;
    };
    enum Place { bottom, top, floating };
    const struct {
        const char* name;
        TextRecognitionResult result;
        Place place;
    } cases[] = {
        {"no line under the bottom place", lines({middleLine, topLine}), bottom},
        {"a line under the bottom place", lines({bottomLine, middleLine}), top},
        {"lines under both places", lines({bottomLine, topLine}), floating},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = makeRecognized({600, 300}, c.result);
        const QSize toolbar = view->toolbarContentSize();
        if (c.place == floating) {
            EXPECT_FALSE(view->toolbarView());
            ASSERT_TRUE(view->toolbarWindow());
            EXPECT_TRUE(view->toolbarWindow()->isVisible());
            continue;
        }
        ASSERT_TRUE(view->toolbarView());
        EXPECT_FALSE(view->toolbarWindow());
        const int y = c.place == bottom ? 300 - 10 - toolbar.height() : 10;
        EXPECT_EQ(view->toolbarView()->geometry(), QRect(QPoint((600 - toolbar.width()) / 2, y), toolbar));
    }

    // A zoom that leaves too little room sends it out; room again brings it back.
    auto view = makeRecognized({600, 300}, lines({middleLine}));
    view->show();
    // The smallest width that holds the toolbar with a margin on each side. One less sends it out,
    // and at exactly this width its x equals the margin.
    const int fits = view->toolbarContentSize().width() + 2 * TextSelectionOverlay::internalToolbarMargin;
    view->resize(fits - 1, 300);
    EXPECT_FALSE(view->toolbarView());
    ASSERT_TRUE(view->toolbarWindow());
    EXPECT_EQ(view->toolbarWindow()->findChildren<QPushButton*>().size(), 5);
    view->resize(fits, 300);
    ASSERT_TRUE(view->toolbarView());
    EXPECT_EQ(view->toolbarView()->parentWidget(), view.get());
    EXPECT_EQ(view->toolbarView()->x(), TextSelectionOverlay::internalToolbarMargin);
    // The toolbar is back inside at once, but the emptied panel may go only when the event loop
    // runs, hence the wait.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !view->toolbarWindow(); }));
}

TEST(TextSelectionToolbarPlacement, PanelSitsUnderTheWindowOrAboveItAndStaysOnTheScreen)
{
    const QSizeF panel(440, 44);
    // These rectangles have y up, so under the window means a smaller y, and the origin is the
    // panel's bottom-left corner.
    const GlobalRect fullHD(0, 0, 1920, 1080), halfHD(0, 0, 960, 540), withPanel(0, 30, 1920, 1050);
    struct Case {
        const char* name;
        GlobalRect window;
        GlobalRect screen;
        GlobalPoint origin;
    };
    // The first case centres the panel: 500 + 150 - 220 = 430, and puts it 10 below: 500 - 10 - 44
    // = 446. At y 104 that gives 50, the lowest allowed; at 103.5 it gives 49.5, so the panel goes
    // above: 103.5 + 200 + 10 = 313.5. Results off the screen are pulled back: at the right edge
    // 690 becomes 960 - 440 = 520, and over a window as tall as the screen 550 becomes 540 - 44 =
    // 496. A panel wider than the screen starts at its left edge.
    const Case cases[] = {
        {"10 under the bottom edge", {500, 500, 300, 200}, fullHD, {430, 446}},
        {"just fits under it", {500, 104, 300, 200}, fullHD, {430, 50}},
        {"within 50 of the bottom: above", {500, 103.5, 300, 200}, fullHD, {430, 313.5}},
        {"under a bottom panel: above", {500, 80, 300, 200}, withPanel, {430, 290}},
        {"a 380 px capture at 2x at the left edge", {0, 300, 190, 100}, halfHD, {0, 246}},
        {"at the right edge", {860, 300, 100, 100}, halfHD, {520, 246}},
        {"as tall as the screen", {300, 0, 300, 540}, halfHD, {230, 496}},
        {"wider than the screen", {0, 300, 190, 100}, {0, 0, 400, 540}, {0, 246}},
        {"on a second screen", {2000, 500, 200, 100}, {1920, 0, 1280, 1024}, {1920, 446}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlobalPoint origin = TextSelectionOverlay::externalToolbarOrigin(c.window, panel, c.screen);
        EXPECT_DOUBLE_EQ(origin.x, c.origin.x);
        EXPECT_DOUBLE_EQ(origin.y, c.origin.y);
    }
}

// The toolbar in every language on captures of these widths at 1x and 2x
// (half the width in Qt's points): every button shows its whole label in
// reading order, the status line lies whole above the buttons, and the
// toolbar lies whole inside the capture with its margins or floats in a panel
// that lies whole on the screen, even beside the screen's left edge.
TEST_F(TextSelectionOverlayTest, TheToolbarShowsEveryTextWholeInEveryLanguageAtEveryWidthAndScale)
{
    QStringList codes;
    for (const auto& language : LanguageManager::shared().availableLanguages())
        if (language.code != QLatin1String("system"))
            codes << language.code;
    // With an empty list the loops below would check nothing and still pass.
    ASSERT_FALSE(codes.isEmpty());
    const struct {
        int width;
        int scale;
    } captures[] = {{300, 1}, {372, 1}, {500, 1}, {800, 1}, {380, 2}, {800, 2}, {1200, 2}};
    const std::optional<DesktopScreen> screen = Desktop::shared().primaryScreen();
    ASSERT_TRUE(screen);
    for (const QString& code : std::as_const(codes)) {
        LanguageManager::shared().setLanguage(code);
        const bool rightToLeft = code == QLatin1String("ar");
        for (const auto capture : captures) {
            // The size in points: 380 pixels at 2x make a view of 190 x 150.
            const QSize size(capture.width / capture.scale, 300 / capture.scale);
            QWidget host(nullptr, Qt::FramelessWindowHint);
            // Placed at the left edge of the usable screen, where a panel centred under a narrow
            // capture would stick out unless it is moved right.
            Desktop::shared().setFrame(&host, GlobalRect(screen->visibleFrame.minX(), 200, size.width(), size.height()));
            recognizer.setResult(fourLines());
            // The host is the parent, so if an ASSERT leaves the test early the host's destructor
            // still deletes the view; otherwise the delete at the end of the loop does, before the
            // host goes.
            auto* view = new TextSelectionOverlay(QRect(QPoint(0, 0), size), QImage(size, QImage::Format_RGB32), nullptr,
                                                  nullptr, &host, {&recognizer, &opener});
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return view->isRecognitionFinished(); }));
            // Put together only after recognition, because where the toolbar sits depends on the
            // recognised lines.
            const std::string where = code.toStdString() + " " + std::to_string(capture.width) + " px at "
                + std::to_string(capture.scale) + "x" + (view->toolbarView() ? " inside" : " floating");
            SCOPED_TRACE(where);

            QWidget* content = view->toolbarContent();
            ASSERT_TRUE(content);
            if (QWidget* inside = view->toolbarView()) {
                const int margin = TextSelectionOverlay::internalToolbarMargin;
                EXPECT_TRUE(view->rect().adjusted(margin, margin, -margin, -margin).contains(inside->geometry()));
            } else {
                ASSERT_TRUE(view->toolbarWindow());
                const GlobalRect panel = Desktop::shared().frame(view->toolbarWindow());
                const GlobalRect area = screen->visibleFrame;
                EXPECT_TRUE(panel.minX() >= area.minX() && panel.maxX() <= area.maxX() && panel.minY() >= area.minY()
                            && panel.maxY() <= area.maxY())
                    << "panel at " << panel.x << ", " << panel.y << ", " << panel.width << " wide";
            }
            const QStringList clipped = TextFit::clippedTexts(content);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join("; ").toStdString();

            QLabel* status = view->statusLabel();
            EXPECT_TRUE(content->rect().contains(status->geometry()));
            EXPECT_GE(status->height(), status->fontMetrics().height());
            // The last entry is simply the last push button among the content's children, so a
            // button added after it would change which one is checked here.
            const QList<QPushButton*> reading{view->selectAllButton(), view->openButton(), view->cancelButton(),
                                              view->copyButton(), content->findChildren<QPushButton*>().last()};
            for (qsizetype i = 0; i < reading.size(); ++i) {
                QPushButton* button = reading[i];
                EXPECT_TRUE(content->rect().contains(button->geometry()));
                EXPECT_FALSE(button->geometry().intersects(status->geometry())) << button->text().toStdString();
                if (i > 0) {
                    // In Arabic the order is mirrored: each button must lie left of the one before
                    // it, in the other languages not.
                    EXPECT_EQ(reading[i - 1]->x() > button->x(), rightToLeft) << button->text().toStdString();
                }
            }
            EXPECT_EQ(content->isRightToLeft(), rightToLeft);
            // toolbarSize is a lower bound: longer labels may make the toolbar larger, never
            // smaller.
            EXPECT_GE(content->width(), TextSelectionOverlay::toolbarSize.width());
            EXPECT_GE(content->height(), TextSelectionOverlay::toolbarSize.height());
            EXPECT_EQ(content->size(), view->toolbarContentSize());
            delete view;
        }
    }
    LanguageManager::shared().setLanguage(QStringLiteral("en"));
}

// The failure says so in the chosen language, from that language's own table.
TEST_F(TextSelectionOverlayTest, AFailedRecognitionIsReportedInEveryLanguage)
{
    for (const auto& language : LanguageManager::shared().availableLanguages()) {
        if (language.code == QLatin1String("system"))
            continue;
        // Read straight from the language's resource and not through the manager, so a missing
        // entry shows as an empty string here whatever the manager would return for it.
        QFile file(QStringLiteral(":/strings/%1.json").arg(language.code));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language.code.toStdString();
        const QString expected = QJsonDocument::fromJson(file.readAll()).object().value("status_recognition_failed").toString();
        EXPECT_FALSE(expected.isEmpty()) << language.code.toStdString() << " has no text for the failure";
        // Set before the view is made, so that its status is written in this language.
        LanguageManager::shared().setLanguage(language.code);
        auto view = makeRecognized({400, 300}, TextRecognitionResult::failure(QStringLiteral("model missing")));
        EXPECT_EQ(view->statusLabel()->text(), expected) << language.code.toStdString();
    }
    // The manager is shared by the whole process, and other tests compare English texts.
    LanguageManager::shared().setLanguage(QStringLiteral("en"));
}
