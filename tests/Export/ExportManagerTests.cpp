/*
 * Sends captures through ExportManager's file, save panel, auto-save and clipboard routes, then
 * reads back what landed on disk or on the clipboard instead of relying on the reported result
 * alone. The fixture wires an exporter to temporary preferences and records alerts and sound
 * names, so a success shows as "Glass" and a failure as an alert. Exports finish later on the GUI
 * thread, so a test has to wait for a completion, a sound or clipboard data before it checks
 * anything. The flattening tests need no waiting: they call flattenOverlay directly and measure
 * pixels.
 */
#include "Export/ExportManager.h"

#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/PreferencesStore.h"
#include "support/ScriptedAlert.h"
#include "support/ScriptedSavePanel.h"
#include "Utilities/SecurityScopedBookmarkManager.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Expected wording comes from the language tables, so the assertions are not tied to the text of
// one language.
QString text(const char* key)
{
    return LanguageManager::shared().string(key);
}

QString logText()
{
    // Log lines may still be queued when an export completes; reading without this wait could miss
    // the newest one.
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    // A log that cannot be opened reads as empty, so a contains() check on it fails.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A capture whose every pixel differs from its neighbours, with a sharp
// black-on-white checkerboard where the tests blur.
QImage captureImage()
{
    QImage image = TestEnvironment::patternImage(120, 80, 3).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Halving both coordinates makes squares of 2 by 2 pixels: at y 20, x 30 gives 15 + 10 = 25,
    // odd and black, while x 32 gives 26, even and white. The pattern covers x 30 to 89 and y 20
    // to 59.
    for (int y = 20; y < 60; ++y)
        for (int x = 30; x < 90; ++x)
            image.setPixel(x, y, ((x / 2 + y / 2) % 2) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// Average absolute difference per colour channel, from 0 for equal pictures to 255. Both sides are
// brought to RGB32 first, so differing storage formats do not count as differences and alpha is
// not compared.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    // A wrong size gives a value far above 255, so it fails the exact check as well as the looser
    // JPEG one.
    if (x.size() != y.size())
        return 1e9;
    double total = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return total / (3.0 * x.width() * x.height());
}

// Standard deviation of the grey values, from the mean of the squares less the square of the mean.
// Half black and half white gives 32512.5 - 127.5 * 127.5 = 16256.25, whose root is 127.5;
// blurring pulls the greys together and the number down. The area must lie inside the image.
double contrast(const QImage& image, const QRect& area)
{
    double sum = 0, squares = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double v = qGray(image.pixel(x, y));
            sum += v;
            squares += v * v;
        }
    const double n = double(area.width()) * area.height();
    return std::sqrt(squares / n - (sum / n) * (sum / n));
}

// GoogleTest builds a new fixture for each test, so the folder, settings, alerts and recorded
// sounds do not carry over from one test to the next. Within a test they add up.
class ExportManagerTests : public ::testing::Test {
protected:
    ExportManagerTests()
    {
        // Installed in the constructor body, when sounds, declared after exporter, already exists.
        exporter.setSoundPlayer([this](const QString& name) { sounds << name; });
    }

    // Runs an export and waits for its completion on the GUI thread.
    std::optional<bool> exportAndWait(const ExportCapture& capture, const QString& path)
    {
        // Stays empty if no completion arrives. An empty optional equals neither true nor false,
        // so callers comparing with either one also catch an export that never finished.
        std::optional<bool> outcome;
        exporter.exportToFile(capture, path, [&](bool ok) { outcome = ok; });
        TestEnvironment::waitFor([&] { return outcome.has_value(); });
        return outcome;
    }

    // The order of these members matters: the store needs the folder's path, the settings need the
    // store, the bookmarks need the settings, and the exporter needs both of the last two.
    // Destruction runs in reverse, so the folder is removed last.
    QTemporaryDir folder;
    PreferencesStore store{folder.path() + "/preferences.json"};
    AppSettings settings{store};
    SecurityScopedBookmarkManager bookmarks{settings};
    ExportManager exporter{bookmarks, settings};
    ScriptedAlert alerts;
    QStringList sounds;
};

}  // namespace

TEST_F(ExportManagerTests, FileFormatFollowsTheExtensionAndKeepsThePixels)
{
    // The fields are the image, its strokes, the capture scale and the zoom. Without strokes the
    // written pixels must equal the image itself.
    const ExportCapture capture{captureImage(), {}, 1.0, 1.0};
    struct Case { const char* name; QByteArray readerFormat; bool lossless; };
    // Upper and lower case extensions count alike, and a name with an unsupported extension or
    // none at all gets PNG data.
    const Case cases[] = {
        {"a.png", "png", true},   {"b.PNG", "png", true},    {"c.jpg", "jpeg", false}, {"d.JPEG", "jpeg", false},
        {"e.tiff", "tiff", true}, {"f.TIF", "tiff", true},   {"g.gif", "png", true},   {"no-extension", "png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(c.name);
        ASSERT_EQ(exportAndWait(capture, path), true);
        QImageReader reader(path);
        // Without this the reader would let the file name guide it, and the name misleads for
        // g.gif, which holds a PNG.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), c.readerFormat);
        const QImage written = reader.read();
        ASSERT_FALSE(written.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(written.size(), capture.image.size());
        if (c.lossless)
            EXPECT_EQ(meanDifference(written, capture.image), 0.0);
        else
            EXPECT_LT(meanDifference(written, capture.image), 15.0);  // a noisy fixture, JPEG's worst case
    }
    EXPECT_EQ(alerts.count(), 0);
    // One sound for each of the eight rows.
    EXPECT_EQ(sounds.count("Glass"), 8);
    EXPECT_TRUE(logText().contains("Saved screenshot to: " + folder.filePath("e.tiff")));
}

TEST_F(ExportManagerTests, PdfIsOnePageOfTheCaptureSizeWithItsPixels)
{
    // Flat 8-pixel blocks: a reader's half-pixel sampling cannot blur their
    // centres, while a JPEG copy would.
    QImage blocks(120, 80, QImage::Format_ARGB32_Premultiplied);
    // Red grows with the block's column and green with its row, so a shifted or mirrored page
    // shows up as wrong colours. The block in column 3, row 2 has red 51, green 58 and, since 3 +
    // 2 is odd, blue 255.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            blocks.setPixel(x, y, qRgb((x / 8) * 17 % 256, (y / 8) * 29 % 256, ((x / 8 + y / 8) % 2) * 255));
    const ExportCapture capture{blocks, {}, 1.0, 1.0};
    const QString path = folder.filePath("capture.pdf");
    ASSERT_EQ(exportAndWait(capture, path), true);
    EXPECT_TRUE(logText().contains("Saved PDF to: " + path));

    // The page is judged by Poppler's command line tools, pdfinfo and pdftoppm, which must be
    // installed for this test to pass.
    bool ok = false;
    const QString info = QString::fromUtf8(TestEnvironment::runProgram("pdfinfo", {path}, &ok));
    ASSERT_TRUE(ok) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+120 x 80 pts"))) << info.toStdString();

    // At 72 dots per inch one point becomes one pixel, so the 120 by 80 point page can be compared
    // with the source pixel by pixel. The singlefile option keeps a page number out of the name
    // page.png.
    TestEnvironment::runProgram("pdftoppm", {"-r", "72", "-png", "-singlefile", path, folder.filePath("page")}, &ok);
    ASSERT_TRUE(ok);
    const QImage page(folder.filePath("page.png"));
    ASSERT_EQ(page.size(), capture.image.size());
    int wrong = 0;
    // Starting at 4 and stepping by 8 samples the middle of each of the 15 by 10 blocks, away from
    // edges where neighbours may mix. A difference of up to 2 levels per channel is allowed.
    for (int y = 4; y < 80; y += 8)
        for (int x = 4; x < 120; x += 8) {
            const QRgb p = page.pixel(x, y), q = blocks.pixel(x, y);
            wrong += std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                || std::abs(qBlue(p) - qBlue(q)) > 2;
        }
    EXPECT_EQ(wrong, 0);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // DCTDecode is the PDF filter name for JPEG data.
    EXPECT_FALSE(pdf.readAll().contains("/DCTDecode")) << "the page carries a JPEG copy";
}

// A saved or copied capture never reveals what the user blurred, and shows
// the text the user typed.
TEST_F(ExportManagerTests, FlatteningDrawsBlurAndTextAsTheScreenDoes)
{
    const QImage image = captureImage();
    const QRect covered(34, 24, 52, 32);  // inside the checkerboard and the blur stroke
    // As fractions of the 120 by 80 image these corners span x 30 to 90 and y 20 to 60, exactly
    // the checkerboard.
    Stroke blur = Stroke::line(ToolType::blur, {{0.25, 0.75}, {0.75, 0.25}}, CodableColor(0.5, 0.5, 0.5, 1), 10, 1);
    blur.blurRadius = 10;
    const QImage blurred = ExportManager::flattenOverlay({image, {blur}, 1.0, 1.0});
    // Shows that the source really is sharp here, so the low contrast below can only come from the
    // blur.
    EXPECT_GT(contrast(image, covered), 100.0);
    EXPECT_LT(contrast(blurred, covered), 20.0) << "the blurred checkerboard is still readable";
    EXPECT_EQ(blurred.pixel(5, 5), image.pixel(5, 5)) << "outside the stroke nothing changes";

    const QImage white = [] { QImage i(200, 100, QImage::Format_ARGB32_Premultiplied); i.fill(Qt::white); return i; }();
    const Stroke note = Stroke::textLike(ToolType::text, {0.1, 0.8}, CodableColor(0, 0, 0, 1), "HELLO");
    const QImage withText = ExportManager::flattenOverlay({white, {note}, 1.0, 1.0});
    // On a white image only the note can produce dark pixels. The low threshold asks whether text
    // was drawn, not in which font.
    int dark = 0;
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x)
            dark += qGray(withText.pixel(x, y)) < 100;
    EXPECT_GT(dark, 30) << "the text stroke left no mark";
}

// Line widths are points, as on screen: a capture taken at scale 2 shows a
// 4-point line 8 pixels wide, at any zoom.
TEST_F(ExportManagerTests, StrokeWidthFollowsTheCaptureScaleNotTheZoom)
{
    QImage white(200, 100, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    const Stroke line = Stroke::line(ToolType::pen, {{0.1, 0.5}, {0.9, 0.5}}, CodableColor(1, 0, 0, 1), 4, 1);
    for (const double zoom : {1.0, 1.5}) {
        const QImage flattened = ExportManager::flattenOverlay({white, {line}, 2.0, zoom});
        // Counts line pixels down column 100, halfway along a line that runs from x 20 to 180, so
        // the shape of its ends plays no part. The expected 8 is 4 points times scale 2;
        // multiplying by the 1.5 zoom too would give 12, well outside the tolerance of 1.
        int red = 0;
        for (int y = 0; y < flattened.height(); ++y)
            red += qRed(flattened.pixel(100, y)) > 200 && qGreen(flattened.pixel(100, y)) < 60;
        EXPECT_NEAR(red, 8, 1) << "zoom " << zoom;
    }
}

TEST_F(ExportManagerTests, FailuresAlertAndNeverReportSaved)
{
    const ExportCapture capture{captureImage(), {}, 1.0, 1.0};
    // Destinations no write can replace, even with a superuser's rights: a
    // folder holding an earlier file, and a name below a plain file.
    const QString occupied = folder.filePath("occupied.png");
    // Creates a folder under the very name the export will ask for.
    QDir().mkpath(occupied);
    QFile file(occupied + "/earlier.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("earlier");
    file.close();
    const QString plainFile = file.fileName();

    struct Case { const char* name; ExportCapture capture; QString path; QString messageStart; };
    const Case cases[] = {
        {"destination is a folder", capture, occupied, text("err_save") + ": "},
        {"destination below a file, PDF", capture, plainFile + "/shot.pdf", text("err_save_pdf") + ": "},
        {"no image", ExportCapture{}, folder.filePath("empty.png"), text("err_create_image")},
        {"no image, PDF", ExportCapture{}, folder.filePath("empty.pdf"), text("err_create_image")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts add up over the rows, so each row checks for exactly one more than before.
        const int before = alerts.count();
        EXPECT_EQ(exportAndWait(c.capture, c.path), false);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().messageText, text("title_export_failed"));
        EXPECT_TRUE(alerts.last().informativeText.startsWith(c.messageStart)) << alerts.last().informativeText.toStdString();
        EXPECT_GT(alerts.last().informativeText.size(), c.messageStart.size() - 1);
        EXPECT_EQ(alerts.last().buttons, QStringList{text("ok")});
    }
    // The sound marks a success, so no failure may play it.
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath("empty.png")));
    EXPECT_FALSE(QFile::exists(folder.filePath("empty.pdf")));
    EXPECT_TRUE(QFileInfo(occupied).isDir());
    // The earlier file must outlive the failed export onto its folder with its content unchanged.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "earlier");
}

TEST_F(ExportManagerTests, SavePanelCompletesOnceWithWhatWasWritten)
{
    ScriptedSavePanel panel;
    QStringList events;
    ExportManager::SaveHooks hooks;
    // Both hooks write to one list, so the test sees their order as well as their calls.
    hooks.setSavingHighlight = [&](bool on) { events << (on ? "highlight on" : "highlight off"); };
    hooks.takeCapture = [&] {
        events << "capture taken";
        return ExportCapture{captureImage(), {}, 1.0, 1.0};
    };
    struct Case { const char* name; ScriptedSavePanel::Answer answer; bool expected; bool takesCapture; };
    const QString target = folder.filePath("chosen.tif");
    const Case cases[] = {
        {"cancel", {SavePanel::Response::cancel, std::nullopt}, false, false},
        {"ok without a file", {SavePanel::Response::ok, std::nullopt}, false, false},
        {"ok with a file", {SavePanel::Response::ok, target}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // The answer has to be in place before saveCapture opens the panel.
        panel.answer(c.answer);
        int completions = 0;
        // Starts as the opposite of the expected result, so the check passes only if the
        // completion delivered the right value.
        bool result = !c.expected;
        exporter.saveCapture(hooks, [&](bool ok) { ++completions; result = ok; });
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return completions > 0; }));
        QCoreApplication::processEvents();  // a second, queued completion would arrive here
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(result, c.expected);
        // The highlight is off again before the capture is taken, and without a chosen file no
        // capture is taken at all.
        QStringList expectedEvents{"highlight on", "highlight off"};
        if (c.takesCapture)
            expectedEvents << "capture taken";
        EXPECT_EQ(events, expectedEvents);
    }
    QImageReader reader(target);
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), "tiff");
    // Three rounds leave one sound and no alert: cancelling is neither a success nor a failure.
    EXPECT_EQ(sounds, QStringList{"Glass"});
    EXPECT_EQ(alerts.count(), 0);

    const SavePanel::Request& request = panel.shown().first();
    EXPECT_EQ(request.title, text("title_save_screenshot"));
    EXPECT_EQ(request.message, text("msg_save_location"));
    // The suggested name is a fixed prefix, eight digits and six digits, with no extension yet.
    EXPECT_TRUE(QRegularExpression("^Pelloquin-\\d{8}-\\d{6}$").match(request.nameFieldValue).hasMatch());
    QStringList extensions;
    for (const SavePanel::Format& format : request.formats)
        extensions << format.extension;
    // This order gives the format indexes their meaning: 0 is PNG, 1 JPG, 2 TIFF and 3 PDF.
    EXPECT_EQ(extensions, QStringList({"png", "jpg", "tiff", "pdf"}));
    EXPECT_EQ(request.formats.at(1).title, text("format_jpg_compact"));
    EXPECT_EQ(request.selectedFormat, 0);
}

TEST_F(ExportManagerTests, ChoosingAFormatRewritesTheNameExtension)
{
    ScriptedSavePanel panel;
    // Keeps the panel open until finish() is called, so its fields can be changed and read in
    // between.
    panel.setManualFinish(true);
    // Passes neither hooks nor a completion, so saveCapture has to manage without them.
    exporter.saveCapture({}, {});
    const QString base = panel.nameField();
    struct Step { std::optional<QString> typed; int format; QString expected; };
    // The steps build on each other. Where nothing is typed, the name left by the step before is
    // rewritten, so the second step must replace .jpg with .png and not append to it.
    const Step steps[] = {
        {std::nullopt, 1, base + ".jpg"},
        {std::nullopt, 0, base + ".png"},
        {QString("holiday.gif"), 2, "holiday.tiff"},
        {QString("v1.2 notes"), 3, "v1.pdf"},  // the last dot starts the extension
    };
    for (const Step& step : steps) {
        if (step.typed)
            panel.typeName(*step.typed);
        panel.chooseFormat(step.format);
        EXPECT_EQ(panel.nameField(), step.expected);
    }
    EXPECT_EQ(panel.allowedExtension(), "pdf");
    panel.finish();
}

TEST_F(ExportManagerTests, AutoSaveWritesTheChosenFormatIntoTheBookmarkedFolder)
{
    const QString target = folder.filePath("Auto/Saves");
    QDir().mkpath(target);
    bookmarks.setAutoSaveLocation(target);
    settings.setAutoSaveFormat("jpg");
    exporter.autoSave({captureImage(), {}, 1.0, 1.0});
    // autoSave is given no completion here, so the success sound is the sign that the file is
    // written.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return sounds.contains("Glass"); }));
    const QStringList files = QDir(target).entryList(QDir::Files);
    // Exactly one file is expected, with nothing else left beside it.
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression("^Pelloquin-\\d{8}-\\d{6}\\.jpg$").match(files.first()).hasMatch());
    QImageReader reader(QDir(target).filePath(files.first()));
    EXPECT_EQ(reader.format(), "jpeg");
}

TEST_F(ExportManagerTests, CopyPutsOnlyTheFlattenedImageOnTheClipboard)
{
    // Gives the copy something to replace. Text is no image, so the wait below cannot be satisfied
    // by this earlier content.
    QGuiApplication::clipboard()->setText("earlier text");
    const Stroke line = Stroke::line(ToolType::pen, {{0.1, 0.5}, {0.9, 0.5}}, CodableColor(1, 0, 0, 1), 4, 1);
    const ExportCapture capture{captureImage(), {line}, 1.0, 1.0};
    exporter.copyToClipboard(capture);
    ASSERT_TRUE(TestEnvironment::waitFor([] { return QGuiApplication::clipboard()->mimeData()->hasImage(); }));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_FALSE(data->hasText());
    const QImage copied = QGuiApplication::clipboard()->image();
    // The clipboard must carry the same pixels flattening gives, compared exactly, and the next
    // check makes sure that these include the stroke.
    EXPECT_EQ(meanDifference(copied, ExportManager::flattenOverlay(capture)), 0.0);
    EXPECT_GT(meanDifference(copied, capture.image), 0.0) << "the strokes are missing";

    // A capture without an image cannot be copied: it raises one alert, and the picture from the
    // first copy stays on the clipboard.
    exporter.copyToClipboard(ExportCapture{});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() == 1; }));
    EXPECT_EQ(alerts.last().informativeText, text("err_clipboard_image"));
    EXPECT_EQ(meanDifference(QGuiApplication::clipboard()->image(), copied), 0.0) << "a failed copy changed the clipboard";
}
