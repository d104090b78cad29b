// Copying a capture on a real X server, read back the way another program
// reads the clipboard: with xclip, while our event loop answers it.
#include "Export/ExportManager.h"

#include "Core/AppSettings.h"
#include "Platform/PreferencesStore.h"
#include "support/ScriptedAlert.h"
#include "Utilities/SecurityScopedBookmarkManager.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs a program without blocking the event loop that must answer it.
QByteArray readWhileServing(const QStringList& arguments, bool* ok)
{
    QProcess process;
    // xclip gets the clipboard data from this very process, so a blocking wait would stop the
    // event loop that has to supply it. Polling the state keeps that loop turning.
    process.start("xclip", arguments);
    *ok = TestEnvironment::waitFor([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(10));
    *ok = *ok && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // Whatever was printed is returned even after a failure, so callers must look at ok first.
    return process.readAllStandardOutput();
}

}  // namespace

TEST(ExportManagerX11Tests, ClipboardHoldsExactlyTheFlattenedImage)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    QTemporaryDir folder;
    PreferencesStore store(folder.path() + "/preferences.json");
    AppSettings settings(store);
    SecurityScopedBookmarkManager bookmarks(settings);
    ExportManager exporter(bookmarks, settings);
    ScriptedAlert alerts;

    Stroke line = Stroke::line(ToolType::pen, {{0.1, 0.2}, {0.9, 0.8}}, CodableColor(0, 0.6, 1, 1), 5, 1);
    // The blur starts at (0.5, 0.5), the midpoint of the pen line, so the two strokes meet in the
    // flattened picture.
    Stroke blur = Stroke::line(ToolType::blur, {{0.5, 0.5}, {0.9, 0.9}}, CodableColor(0.5, 0.5, 0.5, 1), 8, 1);
    const ExportCapture capture{TestEnvironment::patternImage(160, 90, 7), {line, blur}, 1.0, 1.0};
    // QImage equality also compares the pixel format, and a decoded PNG may use another one, so
    // both sides are converted to ARGB32.
    const QImage expected = ExportManager::flattenOverlay(capture).convertToFormat(QImage::Format_ARGB32);

    exporter.copyToClipboard(capture);
    bool ok = false;
    QByteArray targets;
    // Each poll runs a fresh xclip until one succeeds and lists PNG. The list from that last run
    // is the one checked below.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        targets = readWhileServing({"-selection", "clipboard", "-t", "TARGETS", "-o"}, &ok);
        return ok && targets.contains("image/png");
    }));
    EXPECT_FALSE(targets.contains("text/plain")) << targets.toStdString();
    EXPECT_FALSE(targets.contains("UTF8_STRING")) << targets.toStdString();

    const QByteArray png = readWhileServing({"-selection", "clipboard", "-t", "image/png", "-o"}, &ok);
    ASSERT_TRUE(ok);
    const QImage pasted = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(pasted.size(), expected.size());
    EXPECT_EQ(pasted, expected);
    EXPECT_EQ(alerts.count(), 0);
}
