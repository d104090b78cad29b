// Pointer input on a pinned capture: drawing, erasing, window drags, clicks
// and the close preference, and in-place text entry.
#include "OverlayFixture.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/Constants.h"
#include "Overlay/OverlayTextField.h"
#include "Platform/TextLayer.h"
#include "support/Ink.h"

#include <QProcess>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

TEST_F(OverlayTest, PenStrokeLandsInLayerAndRecordThenEraserTakesIt)
{
    OverlayWindow& window = makeOverlay({400, 200}, {100, 100, 400, 200});
    tools.setCurrentTool(ToolType::pen);
    drag({{100, 50}, {200, 100}, {300, 150}});

    ASSERT_EQ(window.metadata().annotations.size(), 1);
    const Stroke& stroke = window.metadata().annotations.first();
    EXPECT_EQ(stroke.toolType, ToolType::pen);
    EXPECT_EQ(stroke.points, QList<QPointF>({{0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}}));
    EXPECT_EQ(window.annotationLayer()->getAllStrokes(), window.metadata().annotations);
    EXPECT_TRUE(owner.calls.isEmpty());  // drawing neither moves nor closes

    // The eraser acts on release only, and only on what lies under it.
    tools.setCurrentTool(ToolType::eraser);
    pause();
    click({20, 180});
    EXPECT_EQ(window.metadata().annotations.size(), 1);
    pause();
    drag({{20, 180}, {200, 100}, {20, 180}});  // dragging across erases nothing
    EXPECT_EQ(window.metadata().annotations.size(), 1);
    pause();
    click({200, 100});
    EXPECT_TRUE(window.metadata().annotations.isEmpty());
    EXPECT_FALSE(window.hasAnnotations());
}

TEST_F(OverlayTest, ClickCloseBehaviourTable)
{
    struct Case {
        const char* behavior;
        bool locked;
        int closesAfterClick;
        int closesAfterDoubleClick;  // counted after the click before it
        double zoomAfterDoubleClick;
    };
    const Case cases[] = {
        {"single", false, 1, 1, 1.5},  // the double click's first click asks once more
        {"single", true, 0, 0, 1.5},
        {"double", false, 0, 1, 1.0},
        {"double", true, 0, 0, 1.0},
        {"never", false, 0, 0, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.behavior) + (c.locked ? " locked" : ""));
        AppSettings::shared().setCloseClickBehavior(QString::fromLatin1(c.behavior));
        OverlayWindow& window = makeOverlay();
        owner.calls.clear();
        window.setLocked(c.locked);
        click({100, 100});
        EXPECT_EQ(owner.closeRequests(), c.closesAfterClick);
        pause();
        doubleClick({100, 100});
        EXPECT_EQ(owner.closeRequests(), c.closesAfterClick + c.closesAfterDoubleClick);
        EXPECT_EQ(window.metadata().zoom, c.zoomAfterDoubleClick);
    }
}

TEST_F(OverlayTest, WithAToolClicksNeitherCloseNorZoom)
{
    OverlayWindow& window = makeOverlay();
    tools.setCurrentTool(ToolType::highlighter);
    click({100, 100});
    pause();
    doubleClick({300, 300});
    EXPECT_EQ(owner.closeRequests(), 0);
    EXPECT_EQ(window.metadata().zoom, 1.0);
}

TEST_F(OverlayTest, MovingACaptureIsNotAClick)
{
    OverlayWindow& window = makeOverlay({400, 300}, {100, 100, 400, 300});
    const GlobalRect start = window.frame();
    // Pointer positions in Qt's y-down screen coordinates; the window follows them.
    const QPointF press = view().mapToGlobal(QPointF(50, 50));
    mouse(QEvent::MouseButtonPress, {50, 250}, press);
    mouse(QEvent::MouseMove, {50, 250}, press + QPointF(10, 0));
    mouse(QEvent::MouseMove, {50, 250}, press + QPointF(20, -5));
    mouse(QEvent::MouseMove, {50, 250}, press + QPointF(30, -10));
    mouse(QEvent::MouseButtonRelease, {50, 250}, press + QPointF(30, -10));

    EXPECT_EQ(owner.calls.first(), "startDrag");
    EXPECT_EQ(owner.closeRequests(), 0);
    // Cumulative offsets in global points (y up): 30 right and 10 up at the end.
    ASSERT_FALSE(owner.deltas.isEmpty());
    EXPECT_EQ(owner.deltas.last(), GlobalPoint(30, 10));
    EXPECT_EQ(window.frame().origin(), GlobalPoint(start.x + 30, start.y + 10));

    // A drag that comes back to where it began is still no click.
    pause();
    mouse(QEvent::MouseButtonPress, {50, 250}, press);
    mouse(QEvent::MouseMove, {50, 250}, press + QPointF(40, 0));
    mouse(QEvent::MouseButtonRelease, {50, 250}, press);
    EXPECT_EQ(owner.closeRequests(), 0);

    // A jitter within the drag distance is still a click; the window follows
    // the pointer all the same, from the first pixel.
    pause();
    const GlobalRect before = window.frame();
    const QPointF here = view().mapToGlobal(QPointF(50, 50));
    mouse(QEvent::MouseButtonPress, {50, 250}, here);
    mouse(QEvent::MouseMove, {50, 250}, here + QPointF(2, 1));
    mouse(QEvent::MouseButtonRelease, {50, 250}, here + QPointF(2, 1));
    EXPECT_EQ(owner.closeRequests(), 1);
    EXPECT_EQ(window.frame().origin(), GlobalPoint(before.x + 2, before.y - 1));
}

TEST_F(OverlayTest, SpaceMovesTheWindowWhateverTheTool)
{
    OverlayWindow& window = makeOverlay();
    tools.setCurrentTool(ToolType::pen);
    keyboard.spaceHeld = true;
    const GlobalRect start = window.frame();
    const QPointF press = view().mapToGlobal(QPointF(100, 100));
    mouse(QEvent::MouseButtonPress, {100, 500}, press);
    mouse(QEvent::MouseMove, {100, 500}, press + QPointF(50, 0));
    mouse(QEvent::MouseButtonRelease, {100, 500}, press + QPointF(50, 0));
    EXPECT_EQ(window.frame().origin(), GlobalPoint(start.x + 50, start.y));
    EXPECT_TRUE(window.metadata().annotations.isEmpty());
}

TEST_F(OverlayTest, TypedTextBecomesAnAnnotationStoredAtZoomOne)
{
    OverlayWindow& window = makeOverlay({800, 600}, {0, 0, 800, 600}, 2.0, 1.0);  // 1600 x 1200 points
    // Text this small leaves the field at its least size, 50 x 40 points at
    // zoom 1 and twice that here, whatever the font measures.
    tools.setTextSize(4);
    tools.setCurrentTool(ToolType::text);
    click({400, 600});
    OverlayTextField* field = window.activeTextField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->font().italic());
    QTest::keyClicks(field, "Hi");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, "there");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->toPlainText(), "Hi\nthere\n");
    // Its top edge stays at the press (600 points from the top of 1200).
    EXPECT_EQ(field->geometry(), QRect(400, 600, 100, 80));
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);

    EXPECT_EQ(window.activeTextField(), nullptr);
    ASSERT_EQ(window.metadata().annotations.size(), 1);
    const Stroke& text = window.metadata().annotations.first();
    EXPECT_EQ(text.toolType, ToolType::text);
    EXPECT_EQ(text.text, QString("Hi\nthere"));  // trailing line break trimmed
    // The stroke holds the field's lower-left corner, 400 points from the
    // left of 1600 and 1200 - 680 = 520 from the bottom, and its size at
    // zoom 1: 100 x 80 points at zoom 2 are 50 x 40, as typed at zoom 1.
    EXPECT_DOUBLE_EQ(text.points.first().x(), 0.25);
    EXPECT_DOUBLE_EQ(text.points.first().y(), 520.0 / 1200);
    EXPECT_DOUBLE_EQ(*text.width, 50.0);
    EXPECT_DOUBLE_EQ(*text.height, 40.0);
}

TEST_F(OverlayTest, EscapeAndBlankTextCommitNothing)
{
    OverlayWindow& window = makeOverlay();
    tools.setCurrentTool(ToolType::text);
    click({100, 300});
    QTest::keyClicks(window.activeTextField(), "gone");
    QTest::keyClick(window.activeTextField(), Qt::Key_Escape);
    EXPECT_EQ(window.activeTextField(), nullptr);
    EXPECT_EQ(tools.currentTool(), ToolType::text);  // Escape stayed in the field

    pause();
    click({100, 300});
    QTest::keyClicks(window.activeTextField(), "  ");
    // A press elsewhere commits the open field (blank: nothing) and opens another.
    pause();
    click({300, 300});
    ASSERT_NE(window.activeTextField(), nullptr);
    QTest::keyClicks(window.activeTextField(), "kept");
    window.commitTextEntry();
    window.commitTextEntry();  // a second commit has nothing left to add
    ASSERT_EQ(window.metadata().annotations.size(), 1);
    EXPECT_EQ(window.metadata().annotations.first().text, QString("kept"));
}

// The lines the field shows, without the spaces a line ends in.
QStringList fieldLines(const OverlayTextField& field)
{
    QStringList lines;
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            QString line = block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            lines << line;
        }
    }
    return lines;
}

bool atTwiceTheSize()
{
    return qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2");
}

// A text typed until it wraps, near the capture's left edge, in its middle
// and at several distances from its right edge, where the field is as wide
// as the room left: committed, it shows the lines the field showed.
TEST_F(OverlayTest, CommittedTextBreaksItsLinesWhereItsFieldBrokeThem)
{
    struct Case {
        double x;
        const char* text;
        double size;
    };
    const Case cases[] = {
        {8, "Approved by the finance department on Tuesday, pending the audit of the travel budget", 24},
        {8, "Approvedbythefinancedepartmentonthefirstofthemonthpendingtheaudit", 30},
        {300, "Approved by the finance department on Tuesday, pending the audit", 18},
        {690, "Approved", 24},
        {700, "Approved by finance", 24},
        {712, "Approved\nby finance", 21},
        {728, "Approved", 16},
        {736, "Approved by finance", 24},
        {741, "Approved", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("at %1, %2 points: %3").arg(c.x).arg(c.size).arg(QLatin1String(c.text)).toStdString());
        OverlayWindow& window = makeOverlay({800, 600}, {0, 0, 800, 600}, 1.0, atTwiceTheSize() ? 2.0 : 1.0);
        window.show();
        tools.setTextSize(c.size);
        tools.setCurrentTool(ToolType::text);
        click({c.x, 400});
        OverlayTextField* field = window.activeTextField();
        ASSERT_NE(field, nullptr);
        for (const QString& line : QString::fromLatin1(c.text).split(QLatin1Char('\n'))) {
            if (!field->toPlainText().isEmpty())
                QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, line);
        }
        QApplication::processEvents();
        ASSERT_EQ(field->document()->textWidth(), field->viewport()->width());
        const QStringList typed = fieldLines(*field);
        EXPECT_GT(typed.size(), QString::fromLatin1(c.text).count(QLatin1Char('\n')) + 1) << "the text did not wrap";
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_EQ(window.metadata().annotations.size(), 1);
        const auto layer = std::dynamic_pointer_cast<TextLayer>(
            window.annotationLayer()->layerForStroke(window.metadata().annotations.first().id()));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->shownLines().join(QStringLiteral(" / ")).toStdString(), typed.join(QStringLiteral(" / ")).toStdString());
        pause();
    }
}

// The pixels `window`'s capture shows, one per device pixel: with what lies
// on it, or without the open text field.
QImage shown(OverlayWindow& window, double scale, bool withField = true)
{
    OverlayContentView& view = *window.overlayView();
    QImage image(view.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(),
                withField ? QWidget::DrawWindowBackground | QWidget::DrawChildren : QWidget::DrawWindowBackground);
    return image;
}

// The device pixels of `layer`'s frame in a picture of `window`'s view.
QRect devicePixels(OverlayWindow& window, const Layer& layer, double scale)
{
    const QRectF annotations = window.annotationLayer()->frame();
    const QRectF frame = layer.frame().translated(annotations.topLeft());
    const double top = window.overlayView()->height() - frame.bottom();
    const QRectF device(frame.x() * scale, top * scale, frame.width() * scale, frame.height() * scale);
    return QRect(QPoint(int(std::floor(device.left() + 1e-6)), int(std::floor(device.top() + 1e-6))),
                 QPoint(int(std::ceil(device.right() - 1e-6)) - 1, int(std::ceil(device.bottom() - 1e-6)) - 1));
}

std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Commits `window`'s open text field with Ctrl+Return, expecting the text
// committed to show the lines the field showed, where the field showed them
// (its ink within a device pixel of the field's), and inside its box.
// `committed` is the text's layer.
void commitAsShown(OverlayWindow& window, double scale, std::shared_ptr<TextLayer>& committed)
{
    OverlayTextField* field = window.activeTextField();
    ASSERT_NE(field, nullptr);
    field->setCursorWidth(0);  // the caret is no part of the text
    QApplication::processEvents();
    const QImage capture = shown(window, scale, false);
    const QStringList typed = fieldLines(*field);
    const QRect typedInk = Ink::between(capture, shown(window, scale));
    ASSERT_FALSE(typedInk.isEmpty());
    const qsizetype before = window.metadata().annotations.size();
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(window.metadata().annotations.size(), before + 1);
    committed = std::dynamic_pointer_cast<TextLayer>(
        window.annotationLayer()->layerForStroke(window.metadata().annotations.last().id()));
    ASSERT_NE(committed, nullptr);
    EXPECT_EQ(committed->shownLines().join(QStringLiteral(" / ")).toStdString(),
              typed.join(QStringLiteral(" / ")).toStdString());
    const QRect ink = Ink::between(capture, shown(window, scale));
    const std::string where = describe(ink) + " was typed at " + describe(typedInk);
    EXPECT_LE(std::abs(ink.left() - typedInk.left()), 1) << where;
    EXPECT_LE(std::abs(ink.top() - typedInk.top()), 1) << where;
    EXPECT_LE(std::abs(ink.right() - typedInk.right()), 1) << where;
    EXPECT_LE(std::abs(ink.bottom() - typedInk.bottom()), 1) << where;
    const QRect box = devicePixels(window, *committed, scale);
    EXPECT_TRUE(box.contains(ink)) << describe(ink) << " outside the box " << describe(box);
}

// A text typed and committed at each zoom, at the capture's left edge, in
// its middle and at its right edge: committed, it shows the lines the field
// showed, where the field showed them, and all of it inside its box. Drawn
// again at every other zoom, where its lines may break elsewhere, it stays
// whole inside its box: a band of ink for every line it has, none reaching
// the box's bottom edge, where a line cut short would end.
TEST_F(OverlayTest, CommittedTextIsTheFieldsTextWholeAndInPlaceAtEveryZoom)
{
    const double scale = atTwiceTheSize() ? 2.0 : 1.0;
    const double size = 18;
    const struct {
        const char* where;
        double x;  // of the view's width, less the room the field needs there
    } spots[] = {{"left edge", 0.0}, {"middle", 0.55}, {"right edge", 1.0}};
    for (const double zoom : {0.5, 1.0, 1.5, 3.0}) {
        for (const auto& spot : spots) {
            SCOPED_TRACE(QStringLiteral("typed at %1% at the %2").arg(zoom * 100).arg(QLatin1String(spot.where)).toStdString());
            OverlayWindow& window = makeOverlay(QSize(480, 320) * scale, {0, 0, 480, 320}, zoom, scale);
            window.show();
            tools.setTextSize(size);
            tools.setTextColor(CodableColor(0.05, 0.05, 0.45));
            tools.setCurrentTool(ToolType::text);
            const double viewWidth = view().width();
            click({std::clamp(viewWidth * spot.x, 2.0, viewWidth - 8 * zoom), view().height() * 0.85});
            OverlayTextField* field = window.activeTextField();
            ASSERT_NE(field, nullptr);
            QTest::keyClicks(field, "Approved by finance team");
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, "on Tuesday");
            std::shared_ptr<TextLayer> layer;
            ASSERT_NO_FATAL_FAILURE(commitAsShown(window, scale, layer));

            for (const double other : Constants::zoomLevels) {
                if (other == zoom)
                    continue;
                SCOPED_TRACE(QStringLiteral("drawn at %1%").arg(other * 100).toStdString());
                window.setZoom(other);
                // Drawn afresh at the new zoom once its type has that size.
                ASSERT_TRUE(TestEnvironment::waitFor([&] { return layer->fontSize() == size * other; }));
                QApplication::processEvents();
                layer->setHidden(true);
                const QImage without = shown(window, scale);
                layer->setHidden(false);
                const QImage with = shown(window, scale);
                const QRect box = devicePixels(window, *layer, scale);
                const QRect drawn = Ink::between(without, with);
                EXPECT_TRUE(box.contains(drawn)) << describe(drawn) << " outside the box " << describe(box);
                EXPECT_LT(drawn.bottom(), box.bottom()) << "a line reaches the box's bottom edge " << describe(box);
                EXPECT_EQ(Ink::rowBands(without, with, box).size(), layer->shownLines().size())
                    << layer->shownLines().join(QStringLiteral(" / ")).toStdString();
            }
            pause();
        }
    }
}

// A field still open when the capture zooms (from its menu, which leaves
// the field open) follows the zoom as the strokes do: its corner stays on
// its spot of the capture and its type takes the new zoom, so what it
// commits there is still what it shows.
TEST_F(OverlayTest, CommittedTextTypedAcrossAZoomIsWhatItsFieldShowed)
{
    const double scale = atTwiceTheSize() ? 2.0 : 1.0;
    OverlayWindow& window = makeOverlay(QSize(480, 320) * scale, {0, 0, 480, 320}, 1.0, scale);
    window.show();
    tools.setTextSize(18);
    tools.setCurrentTool(ToolType::text);
    click({100, 250});
    OverlayTextField* field = window.activeTextField();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "Approved by");
    const QPoint corner = field->geometry().topLeft();
    window.setZoom(1.5);
    ASSERT_EQ(window.activeTextField(), field);
    EXPECT_EQ(field->geometry().topLeft(), corner * 1.5);
    QTest::keyClicks(field, " finance team");
    // Typing takes longer than the strokes take to follow the zoom.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.annotationLayer()->currentZoom() == 1.5; }));
    std::shared_ptr<TextLayer> layer;
    ASSERT_NO_FATAL_FAILURE(commitAsShown(window, scale, layer));
    EXPECT_EQ(layer->fontSize(), 18 * 1.5);
}

// The committed texts at twice the size, in a program of their own: Qt
// takes the scale once, at its start.
TEST(CommittedTextAtTwiceTheSize, IsTheFieldsTextWholeAndInPlace)
{
    if (atTwiceTheSize())
        GTEST_SKIP() << "this is the run at twice the size";
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=OverlayTest.CommittedText*")});
    ASSERT_TRUE(run.waitForFinished(300000));
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 3 tests"))) << output.toStdString();
}

class TextEditTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        // Under "double" the first click of a double click asks nothing.
        AppSettings::shared().setCloseClickBehavior(QStringLiteral("double"));
        OverlayWindow& window = makeOverlay({800, 600}, {0, 0, 800, 600});
        pen = Stroke::line(ToolType::pen, {{0.1, 0.9}, {0.2, 0.9}});
        window.addStroke(pen);
        tools.setCurrentTool(ToolType::text);
        click({200, 300});
        QTest::keyClicks(window.activeTextField(), "Label");
        window.commitTextEntry();
        original = window.metadata().annotations.last();
        tools.setCurrentTool(std::nullopt);
        pause();
    }
    // Double-clicks inside the original text's box, which hangs from the
    // press at (200, 300) and is at least 50 x 40 points.
    void openEditor() { doubleClick({210, 280}); }
    Stroke pen;
    Stroke original;
};

TEST_F(TextEditTest, DoubleClickOpensTheTextAndCancelKeepsItUnchanged)
{
    openEditor();
    OverlayTextField* field = overlay->activeTextField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), "Label");
    // Still there while the field is open.
    EXPECT_EQ(overlay->metadata().annotations.size(), 2);
    QTest::keyClicks(field, " changed");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(overlay->metadata().annotations, QList<Stroke>({pen, original}));
    EXPECT_EQ(overlay->annotationLayer()->getAllStrokes(), QList<Stroke>({pen, original}));
    EXPECT_EQ(owner.closeRequests(), 0);
}

TEST_F(TextEditTest, UnchangedOrEmptiedCommitLeavesTheAnnotationExactly)
{
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "emptied" : "unchanged");
        openEditor();
        ASSERT_NE(overlay->activeTextField(), nullptr);
        if (empty)
            overlay->activeTextField()->clear();
        QTest::keyClick(overlay->activeTextField(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(overlay->metadata().annotations, QList<Stroke>({pen, original}));
        EXPECT_EQ(overlay->annotationLayer()->getAllStrokes(), QList<Stroke>({pen, original}));
        pause();
    }
}

TEST_F(TextEditTest, EditedTextKeepsIdentifierPlaceAndOrder)
{
    openEditor();
    ASSERT_NE(overlay->activeTextField(), nullptr);
    overlay->activeTextField()->setPlainText("Relabelled");
    overlay->commitTextEntry();
    const QList<Stroke> strokes = overlay->metadata().annotations;
    ASSERT_EQ(strokes.size(), 2);
    EXPECT_EQ(strokes[0], pen);
    EXPECT_EQ(strokes[1].id(), original.id());
    EXPECT_EQ(strokes[1].text, QString("Relabelled"));
    EXPECT_EQ(strokes[1].points.first(), original.points.first());
    EXPECT_EQ(overlay->annotationLayer()->getAllStrokes(), strokes);
}

// A text that runs past the capture's right edge (a crop has cut in since
// it was typed) opens for editing as wide as it was typed, slid left into
// the capture, not squeezed into the room left of the edge.
TEST_F(TextEditTest, AnEditedTextPastTheRightEdgeOpensAsWideAsItWasTyped)
{
    const Stroke wide = Stroke::textLike(ToolType::text, {0.9, 0.4}, CodableColor(0, 0, 0, 1),
                                         "approved by finance\nsecond line", "Helvetica", 16, false, false, false, 300.0, 60.0);
    overlay->addStroke(wide);
    pause();
    doubleClick({760, 270});  // the box spans 240 to 300 upwards
    OverlayTextField* field = overlay->activeTextField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), wide.text);
    EXPECT_EQ(field->geometry().x(), 800 - 6 - 300);
    EXPECT_EQ(field->geometry().width(), 300);
    // Committed unchanged, it stays exactly where it was.
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(overlay->metadata().annotations.last(), wide);
}

// A text close to the right edge, narrower than a new field's least width
// (typed at a higher zoom), edited in place: the field that grows as the
// user types keeps the annotation's left edge, and the stored x stays,
// whether the text ends changed or as it was.
TEST_F(TextEditTest, AnEditNearTheRightEdgeKeepsTheAnnotationsX)
{
    struct EditCase {
        const char* name;
        QList<int> keys;  // typed at the end of the text
        QString committed;
    };
    const EditCase cases[] = {
        {"unchanged", {}, "Due"},
        {"typed and taken back", {Qt::Key_Exclam, Qt::Key_Backspace}, "Due"},
        {"changed", {Qt::Key_Exclam}, "Due!"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 40 points wide, its left edge 46 points from the right edge.
        const Stroke narrow = Stroke::textLike(ToolType::text, {754.0 / 800, 0.4}, CodableColor(0, 0, 0, 1), "Due",
                                               "Helvetica", 15, false, true, false, 40.0, 40.0);
        overlay->addStroke(narrow);
        pause();
        doubleClick({770, 250});  // the box spans 240 to 280 upwards
        OverlayTextField* field = overlay->activeTextField();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->geometry().x(), 754);
        for (int key : c.keys) {
            QTest::keyClick(field, Qt::Key(key), key == Qt::Key_Exclam ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_EQ(field->geometry().x(), 754) << "the field crept left";
            EXPECT_LE(field->geometry().right() + 1, 800 - 6) << "the field runs past the edge";
        }
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        const Stroke committed = overlay->metadata().annotations.last();
        EXPECT_EQ(committed.id(), narrow.id());
        EXPECT_EQ(committed.text, c.committed);
        EXPECT_NEAR(committed.points.first().x() * 800, 754, 1e-6);
        if (c.committed == narrow.text)
            EXPECT_EQ(committed, narrow);
        overlay->replaceStrokes({pen, original});
        pause();
    }
}

TEST_F(TextEditTest, DoubleClickOnADrawnStrokeDoesNotEditIt)
{
    doubleClick({120, 540});  // (0.15, 0.9) of 800 x 600 points
    EXPECT_EQ(overlay->activeTextField(), nullptr);
    EXPECT_EQ(overlay->metadata().annotations, QList<Stroke>({pen, original}));
    // It acts as on an empty spot: under "double" that asks to close.
    EXPECT_EQ(owner.closeRequests(), 1);
}

}  // namespace
