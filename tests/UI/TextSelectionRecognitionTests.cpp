// The text-selection view with the real Tesseract engine on pictures of known text.
#include "support/RecordingUrlOpener.h"
#include "Platform/TesseractTextRecognizer.h"
#include "UI/TextSelectionOverlay.h"
#include "support/RenderedText.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QThreadPool>
#include <gtest/gtest.h>

// Draws five known lines into a picture, has the real engine read it through the view, and
// compares the results with what was drawn. The same image is used at two view sizes, each with a
// new view, opener and copy list, while one recognizer serves both. Within a pass the order
// matters: recognition must finish before the regions are read, and the select-all feeds the copy,
// link and drag checks that follow.
TEST(TextSelectionRecognition, RecognisedLinesLineUpWithTheWordsAndCopyInReadingOrder)
{
    const QList<RenderedText::Line> lines = {
        {QStringLiteral("Meeting notes"), 30, 40, 60},
        {QStringLiteral("Budget review moved to Thursday"), 16, 40, 120},
        {QStringLiteral("Slides at https://example.com/q3-review"), 16, 40, 160},
        {QStringLiteral("Room 4 on the second floor"), 16, 40, 230},
        {QStringLiteral("Bring your laptop"), 30, 40, 310},
    };
    const QString expectedText = QStringLiteral(
        "Meeting notes\nBudget review moved to Thursday\nSlides at https://example.com/q3-review\n"
        "Room 4 on the second floor\nBring your laptop");
    QList<QRect> ink;
    const QSize imageSize(900, 360);
    const QImage image = RenderedText::render(imageSize, lines, &ink);

    TesseractTextRecognizer recognizer;
    // The view is the capture's size in points; on a 2x screen the image has
    // twice as many pixels as the view has points.
    for (const double pointsPerPixel : {1.0, 0.5}) {
        SCOPED_TRACE(pointsPerPixel);
        RecordingUrlOpener opener;
        QStringList copied;
        // At 0.5 the 900x360 image gets a 450x180 view.
        const QSize viewSize = (QSizeF(imageSize) * pointsPerPixel).toSize();
        TextSelectionOverlay view(QRect(QPoint(), viewSize), image,
                                  [&](const QString& text) { copied.append(text); }, nullptr, nullptr,
                                  {&recognizer, &opener});
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return view.isRecognitionFinished(); }, std::chrono::seconds(60)));

        const QList<TextRegion>& regions = view.textRegions();
        // Filled in the order of the regions, so an index found here is also valid in that list.
        QStringList texts;
        for (const TextRegion& region : regions)
            texts.append(region.text);
        ASSERT_EQ(texts.size(), lines.size()) << texts.join(u'|').toStdString();
        // Recognition order may differ from reading order; match each line by text.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const qsizetype found = texts.indexOf(lines[i].text);
            ASSERT_GE(found, 0) << lines[i].text.toStdString() << " in " << texts.join(u'|').toStdString();
            const QRectF box = view.convertNormalizedRect(regions[found].boundingBox);
            // View boxes count y from the bottom and the ink counts it from the top, so y is
            // flipped before scaling. At 0.5, a box at y 100 and 20 high becomes (180 - 100 - 20)
            // / 0.5 = 120 pixels down.
            const QRectF inPixels(box.x() / pointsPerPixel,
                                  (viewSize.height() - box.y() - box.height()) / pointsPerPixel,
                                  box.width() / pointsPerPixel, box.height() / pointsPerPixel);
            EXPECT_TRUE(inPixels.adjusted(-3, -3, 3, 3).contains(QRectF(ink[i])))
                << lines[i].text.toStdString();
            // The containment check alone would pass a box far too large; this caps ink 20 pixels
            // high at under 36.
            EXPECT_LT(inPixels.height(), ink[i].height() * 1.8) << lines[i].text.toStdString();
        }
        // Needs no check for -1, as the loop above has already stopped the test if a line was
        // absent.
        const qsizetype linkLine = texts.indexOf(lines[2].text);
        ASSERT_TRUE(regions[linkLine].detectedData.has_value());
        EXPECT_EQ(regions[linkLine].detectedData->url, QUrl(QStringLiteral("https://example.com/q3-review")));

        view.selectAllRegions();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        EXPECT_EQ(copied, QStringList{expectedText});

        view.openSelectedData();
        EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/q3-review"))});

        QString dropped;
        view.setDragRunner([&](QDrag& drag, Qt::DropActions) {
            dropped = drag.mimeData()->text();
            return Qt::CopyAction;
        });
        // The runner set above is called with the drag, and its text is read there, during the
        // call.
        view.startDragSession(QPointF(50, 50));
        EXPECT_EQ(dropped, expectedText);
    }
    QThreadPool::globalInstance()->waitForDone();
}
