#include "support/FakeTextRecognizer.h"
#include "support/RecordingUrlOpener.h"
#include "UI/TextSelectionOverlay.h"
#include "support/TestEnvironment.h"
#include "support/TextFit.h"
#include "Core/LanguageManager.h"

#include <QApplication>
#include <QDrag>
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

const QRectF titleBox(0.05, 0.80, 0.60, 0.08);
const QRectF linkBox(0.05, 0.60, 0.70, 0.06);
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
    std::unique_ptr<TextSelectionOverlay> make(QSize size = {400, 300}, TextRecognitionResult result = fourLines())
    {
        recognizer.setResult(std::move(result));
        auto overlay = std::make_unique<TextSelectionOverlay>(
            QRect(QPoint(0, 0), size), QImage(size, QImage::Format_RGB32),
            [this](const QString& text) { completed.append(text); }, [this] { ++cancelled; }, nullptr,
            TextSelectionServices{&recognizer, &opener});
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
        const bool finished = TestEnvironment::waitFor([&] { return overlay->isRecognitionFinished(); });
        EXPECT_TRUE(finished);
        return overlay;
    }

    // The Qt position (y down) at fractions of the view, measured from its
    // bottom-left like the boxes.
    static QPointF at(const TextSelectionOverlay& view, double fx, double fy)
    {
        return QPointF(fx * view.width(), view.height() - fy * view.height());
    }
    static QPointF centre(const TextSelectionOverlay& view, const QRectF& box)
    {
        return at(view, box.center().x(), box.center().y());
    }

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
    static QList<bool> selection(const TextSelectionOverlay& view)
    {
        QList<bool> flags;
        for (const TextRegion& region : view.textRegions())
            flags.append(region.isSelected);
        return flags;
    }
    static void select(TextSelectionOverlay& view, QList<int> lines)
    {
        view.clearSelection();
        for (int line : lines)
            click(view, centre(view, view.textRegions()[line].boundingBox), Qt::ControlModifier);
    }

    void TearDown() override
    {
        recognizer.release();
        QThreadPool::globalInstance()->waitForDone();
    }

    FakeTextRecognizer recognizer;
    RecordingUrlOpener opener;
    QStringList completed;
    int cancelled = 0;
    QStringList dragged;
    QStringList dragFormats;
    Qt::DropActions dragActions;
    QSize dragPixmapSize;
};

}  // namespace

TEST_F(TextSelectionOverlayTest, RecognisesOffTheGuiThreadAndTakesTheLinesInOnIt)
{
    recognizer.holdResults();
    auto view = make();
    EXPECT_TRUE(view->textRegions().isEmpty());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Click text to select it"));

    QThread* deliveredOn = nullptr;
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
    auto view = makeRecognized({400, 300}, {{recognized("first", titleBox), recognized("", linkBox),
                                             recognized("third", dateBox)},
                                            {}});
    ASSERT_EQ(view->textRegions().size(), 2);
    EXPECT_EQ(view->textRegions()[0].text, QStringLiteral("first"));
    EXPECT_EQ(view->textRegions()[1].text, QStringLiteral("third"));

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
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return recognizer.calls() == 1; }));
    }
    recognizer.release();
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
    mouse(*view, QEvent::MouseButtonPress, at(*view, 0.02, 0.70), ctrl);
    EXPECT_TRUE(view->isDragging());
    mouse(*view, QEvent::MouseMove, at(*view, 0.30, 0.62), ctrl);
    EXPECT_EQ(selection(*view), (F{false, true, false, false}));
    mouse(*view, QEvent::MouseMove, at(*view, 0.60, 0.42), ctrl);
    EXPECT_EQ(selection(*view), (F{false, true, true, true}));
    mouse(*view, QEvent::MouseMove, at(*view, 0.30, 0.50), ctrl);
    EXPECT_EQ(selection(*view), (F{false, true, false, false}));
    mouse(*view, QEvent::MouseButtonRelease, at(*view, 0.30, 0.50), ctrl);
    EXPECT_FALSE(view->isDragging());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("1 selected (Link)"));

    // A press on an unselected line followed by a move draws no band.
    click(*view, at(*view, 0.9, 0.1));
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
    EXPECT_FALSE(view->potentialDrag());
    mouse(*view, QEvent::MouseButtonRelease, onDate + QPointF(6, 0));
    EXPECT_EQ(selection(*view), (QList<bool>{true, false, true, true})) << "a drag keeps the selection";

    // The drag image covers all selected lines, however far apart.
    const QRectF frame = view->dragFrame();
    EXPECT_EQ(frame, view->convertNormalizedRect(titleBox).united(view->convertNormalizedRect(plainBox)));
    EXPECT_EQ(dragPixmapSize, view->convertNormalizedRect(titleBox).united(view->convertNormalizedRect(plainBox)).toAlignedRect().size());
}

TEST_F(TextSelectionOverlayTest, DraggedTextIsReadWhenTheDropAsksForIt)
{
    auto view = makeRecognized();
    select(*view, {3});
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
        opener.opened.clear();
        select(*view, c.lines);
        view->openSelectedData();
        EXPECT_EQ(opener.opened, c.opened);
    }
}

TEST_F(TextSelectionOverlayTest, BoxesFollowTheViewWhenItIsResized)
{
    auto view = makeRecognized();
    EXPECT_EQ(view->convertNormalizedRect(linkBox), QRectF(20, 180, 280, 18));
    view->show();
    view->resize(800, 600);
    EXPECT_EQ(view->convertNormalizedRect(linkBox), QRectF(40, 360, 560, 36));
    EXPECT_EQ(recognizer.calls(), 1);
    click(*view, QPointF(50, 600 - 370));
    EXPECT_EQ(selection(*view), (QList<bool>{false, true, false, false}));
    // The inside toolbar stays centred, 10 above the bottom edge.
    const QSize toolbar = view->toolbarContentSize();
    EXPECT_EQ(view->toolbarView()->geometry(),
              QRect(QPoint((800 - toolbar.width()) / 2, 600 - 10 - toolbar.height()), toolbar));
}

TEST_F(TextSelectionOverlayTest, TheToolbarGoesInsideFromAWidthOf360)
{
    auto wide = make({360, 200});
    EXPECT_TRUE(wide->toolbarView());
    EXPECT_FALSE(wide->toolbarWindow());
    EXPECT_EQ(wide->toolbarView()->parentWidget(), wide.get());
    const QSize toolbar = wide->toolbarContentSize();
    EXPECT_EQ(wide->toolbarView()->geometry(),
              QRect(QPoint((360 - toolbar.width()) / 2, 200 - 10 - toolbar.height()), toolbar));

    auto narrow = make({359, 200});
    EXPECT_FALSE(narrow->toolbarView());
    ASSERT_TRUE(narrow->toolbarWindow());
    EXPECT_TRUE(narrow->toolbarWindow()->isWindow());
    EXPECT_TRUE(narrow->toolbarWindow()->isVisible());
}

TEST(TextSelectionToolbarPlacement, PanelSitsUnderTheWindowOrAboveItNearTheBottom)
{
    const QSizeF panel(340, 44);
    struct Case {
        GlobalRect window;
        GlobalPoint origin;
    };
    const Case cases[] = {
        {{100, 500, 300, 200}, {80, 446}},    // 10 under the bottom edge
        {{100, 104, 300, 200}, {80, 50}},     // just fits
        {{100, 103.5, 300, 200}, {80, 313.5}},  // would come within 50: 10 above the top
        {{0, -300, 200, 100}, {-70, -190}},
    };
    for (const Case& c : cases) {
        const GlobalPoint origin = TextSelectionOverlay::externalToolbarOrigin(c.window, panel);
        EXPECT_DOUBLE_EQ(origin.x, c.origin.x);
        EXPECT_DOUBLE_EQ(origin.y, c.origin.y);
    }
}

// The toolbar in every language, inside a wide capture and in the floating
// panel of a narrow one: every button shows its whole label, the status line
// lies whole inside the toolbar, above the buttons and clear of them, and
// the toolbar is never smaller than its English size.
TEST_F(TextSelectionOverlayTest, TheToolbarShowsEveryTextWholeInEveryLanguage)
{
    QStringList codes;
    for (const auto& language : LanguageManager::shared().availableLanguages())
        if (language.code != QLatin1String("system"))
            codes << language.code;
    ASSERT_FALSE(codes.isEmpty());
    for (const QString& code : std::as_const(codes)) {
        LanguageManager::shared().setLanguage(code);
        for (const QSize size : {QSize(600, 300), QSize(300, 200)}) {
            auto view = makeRecognized(size);
            QWidget* toolbar = view->toolbarView() ? view->toolbarView() : view->toolbarWindow();
            ASSERT_TRUE(toolbar) << code.toStdString();
            const QString where = code + (view->toolbarView() ? QStringLiteral(" inside") : QStringLiteral(" panel"));
            const QStringList clipped = TextFit::clippedTexts(toolbar);
            EXPECT_TRUE(clipped.isEmpty()) << where.toStdString() << ": " << clipped.join("; ").toStdString();

            QLabel* status = view->statusLabel();
            QWidget* content = status->parentWidget();
            EXPECT_TRUE(content->rect().contains(status->geometry())) << where.toStdString();
            EXPECT_GE(status->height(), status->fontMetrics().height()) << where.toStdString();
            for (QPushButton* button : content->findChildren<QPushButton*>()) {
                EXPECT_TRUE(content->rect().contains(button->geometry())) << where.toStdString();
                EXPECT_FALSE(button->geometry().intersects(status->geometry()))
                    << where.toStdString() << ": " << button->text().toStdString();
            }
            EXPECT_GE(content->width(), TextSelectionOverlay::toolbarSize.width());
            EXPECT_GE(content->height(), TextSelectionOverlay::toolbarSize.height());
            EXPECT_EQ(content->size(), view->toolbarContentSize());
        }
    }
    LanguageManager::shared().setLanguage(QStringLiteral("en"));
}
