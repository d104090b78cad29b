// Proves the real-desktop harness: a window mapped on the X server is drawn,
// the screen can be grabbed, and xdotool can find and click it; and the
// desktop takes nothing from the machine that decides how a link opens.
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Counts presses of any button, not releases, so one xdotool click adds exactly one.
class ClickCounter : public QWidget {
public:
    int clicks = 0;
protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};
}

TEST(DesktopHarness, RealWindowIsShownGrabbedAndClicked)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display()) << "X11 tests need the desktop from scripts/test";

    ClickCounter window;
    window.setWindowTitle("pelloquin-harness-window");
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0, 200, 0));
    window.setPalette(palette);
    window.setGeometry(200, 200, 160, 120);
    window.show();
    // isVisible() turns true as soon as show() runs; isExposed() waits for the window system to
    // put the window on screen. The order matters too: windowHandle() is null until the native
    // window exists.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));

    QScreen* screen = QGuiApplication::primaryScreen();
    // Exposure does not mean the green has been painted yet, so the pixel is polled. Window id 0
    // grabs from the whole screen, so a window lying on top would fail this. The centre is worked
    // out anew on each try, as a window manager may move the window.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QPoint centre = window.mapToGlobal(window.rect().center());
        const QImage grab = screen->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
        return grab.pixelColor(0, 0) == QColor(0, 200, 0);
    }));

    // For a 160 by 120 window left at (200, 200), rect().center() is (79, 59), which gives (279,
    // 259) on the screen.
    const QPoint centre = window.mapToGlobal(window.rect().center());
    bool ok = false;
    TestEnvironment::runProgram("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"}, &ok);
    ASSERT_TRUE(ok);
    // The press comes back through the X server and the event loop, after xdotool has already
    // ended.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return window.clicks == 1; }));
}

namespace {

// A failed ASSERT_TRUE leaves only this function, not the test that called it; gtest also needs
// the void return type for it.
void writeFile(const QString& path, const QByteArray& text, bool program = false)
{
    // Drops the last part of the path: "/a/bin/editor" makes "/a/bin", with any missing parents.
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
    file.close();
    if (program)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

}  // namespace

// A machine whose data and configuration folders hold an editor that claims
// text/plain (text/html's parent: xdg-open's mimeopen fallback follows it),
// a default for text/html and a browser: a desktop started there opens a
// page with none of them, and fontconfig reads no font through a folder made
// for that desktop (its caches go by folder; a new one each run had every
// program read all fonts again before drawing a window).
TEST(DesktopHarness, TheDesktopOpensAPageWithNothingTheMachineHas)
{
    QTemporaryDir machine;
    ASSERT_TRUE(machine.isValid());
    const QString root = machine.path();
    const QString record = root + "/handed-to";
    // Appends the script's own path and its arguments, so the record tells which program got the
    // page. The file comes into being only when one of them runs.
    const QByteArray recorder = "#!/bin/sh\nprintf '%s\\n' \"$0 $*\" >> '" + record.toUtf8() + "'\n";
    writeFile(root + "/bin/editor", recorder, true);
    writeFile(root + "/bin/browser", recorder, true);
    writeFile(root + "/share/applications/editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + root.toUtf8() + "/bin/editor %f\nMimeType=text/plain;text/html;\n");
    writeFile(root + "/share/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=editor.desktop;\ntext/html=editor.desktop;\n");
    writeFile(root + "/etc-xdg/mimeapps.list", "[Default Applications]\ntext/html=editor.desktop\n");
    writeFile(root + "/page.html", "<!DOCTYPE html>\n<html><head><title>Page</title></head><body>Page</body></html>\n");
    for (const char* folder : {"/home", "/home/.config", "/home/.local/share", "/home/.cache"})
        ASSERT_TRUE(QDir().mkpath(root + folder));

    // Starts from the real environment so that PATH and the like stay; the entries below put the
    // prepared folders first and move the home folders away from the user's own settings.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_DIRS", root + "/share:/usr/local/share:/usr/share");
    environment.insert("XDG_CONFIG_DIRS", root + "/etc-xdg:/etc/xdg");
    environment.insert("BROWSER", root + "/bin/browser");
    environment.insert("HOME", root + "/home");
    environment.insert("XDG_CONFIG_HOME", root + "/home/.config");
    environment.insert("XDG_DATA_HOME", root + "/home/.local/share");
    environment.insert("XDG_CACHE_HOME", root + "/home/.cache");
    QProcess desktop;
    desktop.setProcessEnvironment(environment);
    desktop.setProcessChannelMode(QProcess::MergedChannels);
    // After the -c script, "sh" becomes $0 and the page $1. Semicolons let the later commands run
    // though xdg-open fails, and its output is dropped so that only the labelled lines are parsed.
    desktop.start(TestEnvironment::sourceDir() + "/scripts/with-desktop",
                  {"sh", "-c",
                   "xdg-open \"$1\" >/dev/null 2>&1; echo \"opened: $?\"; echo \"data: $XDG_DATA_DIRS\"; fc-list -f 'font: %{file}\\n'",
                   "sh", root + "/page.html"});
    ASSERT_TRUE(desktop.waitForFinished(120000)) << "the desktop did not end";
    const QStringList said = QString::fromUtf8(desktop.readAll()).split(u'\n', Qt::SkipEmptyParts);

    QFile handed(record);
    EXPECT_FALSE(handed.exists()) << "the page went to the machine's "
                                  << (handed.open(QIODevice::ReadOnly) ? handed.readAll().toStdString() : std::string());
    // xdg-open exits with 3 when a needed tool is missing and 4 when the action failed; either
    // means no program took the page.
    EXPECT_TRUE(said.contains(QStringLiteral("opened: 3")) || said.contains(QStringLiteral("opened: 4")))
        << "xdg-open did not say that nothing opens the page: " << said.join(u'\n').left(2000).toStdString();

    // Folders in the desktop's list that were not in the list passed in are its own. The added
    // slash keeps "/tmp/d" from matching "/tmp/data/x.ttf".
    QStringList ownFolders;
    for (const QString& line : said)
        if (line.startsWith(QLatin1String("data: ")))
            for (const QString& folder : line.mid(6).split(u':', Qt::SkipEmptyParts))
                if (!environment.value("XDG_DATA_DIRS").split(u':').contains(folder))
                    ownFolders << folder + u'/';
    // With no folder of its own, the font check below would pass without testing anything.
    ASSERT_FALSE(ownFolders.isEmpty()) << "the desktop keeps the machine's data folders as they are";
    QStringList readThere;
    for (const QString& line : said)
        if (line.startsWith(QLatin1String("font: ")))
            for (const QString& folder : ownFolders)
                if (line.mid(6).startsWith(folder))
                    readThere << line.mid(6);
    EXPECT_TRUE(readThere.isEmpty()) << readThere.size() << " fonts read through the desktop's own folders, such as "
                                     << readThere.value(0).toStdString();
    // Likewise, an empty font list would satisfy the check above.
    EXPECT_TRUE(std::any_of(said.cbegin(), said.cend(), [](const QString& line) { return line.startsWith(QLatin1String("font: ")); }))
        << "the desktop has no fonts";
}
