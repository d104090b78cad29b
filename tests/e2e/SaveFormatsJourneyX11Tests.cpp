// Saving a capture through the real save panel: the name the user types
// decides the format, and the file on disk is that format, checked by the
// desktop's own tools rather than by our reader.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QFile>

using namespace Journey;

namespace {

class SaveFormatsJourney : public JourneyTest {};

QString run(const QString& program, const QStringList& arguments)
{
    bool ok = false;
    const QString out = QString::fromUtf8(TestEnvironment::runProgram(program, arguments, &ok));
    return ok ? out : QStringLiteral("(%1 failed)").arg(program);
}

}  // namespace

// One capture saved three times from its menu: as JPEG, TIFF and PDF, each a
// whole picture of the capture's size.
TEST_F(SaveFormatsJourney, TheTypedNameChoosesJpegTiffOrPdf)
{
    const QImage pattern = TestEnvironment::patternImage(400, 300, 3);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QRect area(330, 270, 240, 180);
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, pattern, area));

    const QString panelTitle = QStringLiteral("Save Pelloquin");
    struct Case {
        const char* name;
        // What the desktop's tool prints for a right file, and the tool.
        std::function<QString(const QString&)> inspect;
        QStringList expected;
    } cases[] = {
        {"capture.jpg", [](const QString& path) { return run("file", {"-b", path}); },
         {"JPEG image data", "240x180"}},
        {"capture.tiff", [](const QString& path) { return run("tiffinfo", {path}); },
         {"Image Width: 240 Image Length: 180"}},
        {"capture.pdf", [](const QString& path) { return run("pdfimages", {"-list", path}); },
         {" 240   180 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = profilePath() + '/' + QLatin1String(c.name);
        const QRect menu = openMenuOver(area);
        ASSERT_FALSE(menu.isEmpty()) << "no menu opened on the capture";
        ASSERT_TRUE(clickMenuItem(menu, QStringLiteral("Save"))) << "no Save item in the menu";
        ASSERT_TRUE(waitForWindowNamed(panelTitle)) << "no save panel";
        // The panel takes the keyboard as it opens; its name field has focus.
        ASSERT_TRUE(waitForActiveWindowNamed(panelTitle)) << "the save panel did not get the keyboard";
        screenshot(QStringLiteral("save-panel"));
        ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(xdotool({"type", "--delay", "20", path}));
        ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(panelTitle).isEmpty(); }))
            << "the save panel stayed open";
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return QFile::exists(path); }, 10s)) << "nothing was saved";
        QString report;
        // The file is written whole before it appears under its name.
        EXPECT_TRUE(TestEnvironment::waitFor([&] {
            report = c.inspect(path).simplified();
            for (const QString& part : c.expected)
                if (!report.contains(part.simplified().isEmpty() ? part : part.simplified()))
                    return false;
            return true;
        })) << report.toStdString();
    }
}

// Share > Email from the capture's menu hands the desktop's mail program (a
// recording stand-in for xdg-email here) the capture as an attachment.
TEST_F(SaveFormatsJourney, ShareByEmailAttachesTheCapture)
{
    const QString record = profilePath() + QStringLiteral("/mail-arguments");
    const QString attached = profilePath() + QStringLiteral("/attached");
    installFakeProgram(QStringLiteral("xdg-email"), QStringLiteral(
        "previous=''\n"
        "for argument in \"$@\"; do\n"
        "  printf '%s\\n' \"$argument\" >> '") + record + QStringLiteral("'\n"
        "  [ \"$previous\" = --attach ] && cp \"$argument\" '") + attached + QStringLiteral("'\n"
        "  previous=\"$argument\"\n"
        "done\n"
        "exit 0"));
    const QImage pattern = TestEnvironment::patternImage(400, 300, 6);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QRect area(330, 270, 240, 180);
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, pattern, area));

    QStringList before;
    for (const Window& window : windowsOf(pid()))
        before << window.id;
    const QRect menu = openMenuOver(area);
    ASSERT_FALSE(menu.isEmpty()) << "no menu opened on the capture";
    for (const Window& window : windowsOf(pid()))
        before << window.id;
    // Share opens its own small menu; the keyboard takes its only item.
    ASSERT_TRUE(clickMenuItem(menu, QStringLiteral("Share"))) << "no Share item in the menu";
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        for (const Window& window : windowsOf(pid()))
            if (!before.contains(window.id) && window.frame.height() > 10)
                return true;
        return false;
    })) << "the Share menu did not open";
    screenshot(QStringLiteral("share-menu"));
    ASSERT_TRUE(pressKeys(QStringLiteral("Down")));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));

    ASSERT_TRUE(TestEnvironment::waitFor([&] { return QFile::exists(attached); }, 20s)) << "the mail program got no attachment";
    QFile arguments(record);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(arguments.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(given.contains(QStringLiteral("--attach"))) << given.join(u' ').toStdString();
    QImage picture;
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !(picture = QImage(attached)).isNull(); }));
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32),
              pattern.copy(area.translated(-wallpaper.pos())).convertToFormat(QImage::Format_RGB32));
}
