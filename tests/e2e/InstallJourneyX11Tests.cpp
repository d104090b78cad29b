// Pelloquin installed as a desktop program: `cmake --install` into a user's
// prefix (~/.local, here inside the journey's own profile, so the prefix's
// share folder is the data home) puts in place a menu entry the desktop's
// validator accepts, our icon in the hicolor theme, and a program that runs
// from there; opening a pelloquin: link with xdg-open then reaches the
// running program through that entry alone.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

using namespace Journey;

namespace {

// The CMake that configured the build: it installs what the build made.
QString cmakeCommand()
{
    QFile cache(TestEnvironment::binaryDir() + QStringLiteral("/CMakeCache.txt"));
    if (cache.open(QIODevice::ReadOnly)) {
        QTextStream lines(&cache);
        while (!lines.atEnd()) {
            const QString line = lines.readLine();
            if (line.startsWith(QLatin1String("CMAKE_COMMAND:INTERNAL=")))
                return line.section('=', 1);
        }
    }
    return QStringLiteral("cmake");
}

// The keys of an entry's [Desktop Entry] group.
QMap<QString, QString> entryKeys(const QString& path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith('['))
            inGroup = line.trimmed() == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains('=') && !line.startsWith('#'))
            keys.insert(line.section('=', 0, 0).trimmed(), line.section('=', 1).trimmed());
    }
    return keys;
}

// The class half of a window's WM_CLASS (what a desktop matches an entry's
// StartupWMClass against); empty when the window has none.
QString windowClass(const QString& id)
{
    const QString text = QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xprop"), {"-id", id, "WM_CLASS"}));
    const auto match = QRegularExpression(QStringLiteral("WM_CLASS\\(STRING\\) = \"([^\"]*)\", \"([^\"]*)\"")).match(text);
    return match.hasMatch() ? match.captured(2) : QString();
}

// The shared libraries of ours that process `pid` has loaded, by path.
QStringList loadedLibrariesOfOurs(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList libraries;
    for (const QString& line : QString::fromUtf8(maps.readAll()).split('\n')) {
        const QString path = line.section(' ', -1);
        if (QFileInfo(path).fileName().startsWith(QLatin1String("libpelloquin_")) && !libraries.contains(path))
            libraries << path;
    }
    return libraries;
}

class InstallJourney : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        if (HasFatalFailure())
            return;
        prefix_ = profilePath() + QStringLiteral("/.local");
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.setProcessEnvironment(environment());
        install.start(cmakeCommand(), {"--install", TestEnvironment::binaryDir(), "--prefix", prefix_});
        ASSERT_TRUE(install.waitForFinished(60000));
        const QString output = QString::fromUtf8(install.readAll());
        ASSERT_EQ(install.exitStatus(), QProcess::NormalExit) << output.toStdString();
        ASSERT_EQ(install.exitCode(), 0) << output.toStdString();
        // Any warning (a missing registration tool, a failed one) is a fault here.
        ASSERT_FALSE(output.contains(QLatin1String("Warning"), Qt::CaseInsensitive)) << output.toStdString();
    }

    QString installed(const QString& path) const { return prefix_ + '/' + path; }
    QString entryPath() const { return installed(QStringLiteral("share/applications/pelloquin.desktop")); }

    // xdg-open as a user's desktop runs it, in the journey's profile: the
    // generic opener (no desktop environment of its own claims the link), no
    // system data folders (only the data home, the prefix's share folder, can
    // hold a handler), and a browser that fails, so a link that finds no
    // handler of ours cannot pass.
    bool openWithXdgOpen(const QString& link, QString* output)
    {
        QProcessEnvironment environment = this->environment();
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), profilePath() + QStringLiteral("/no-system-data"));
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "DE"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));
        QProcess opener;
        opener.setProcessEnvironment(environment);
        opener.setProcessChannelMode(QProcess::MergedChannels);
        opener.start(QStringLiteral("xdg-open"), {link});
        const bool finished = TestEnvironment::waitFor([&] { return opener.state() == QProcess::NotRunning; }, 30s);
        *output = QString::fromUtf8(opener.readAll());
        if (!finished) {
            opener.kill();
            opener.waitForFinished(5000);
            return false;
        }
        return opener.exitStatus() == QProcess::NormalExit && opener.exitCode() == 0;
    }

    QString prefix_;
};

}  // namespace

// The files a desktop reads: an entry that validates and starts the installed
// program with the link, and our icon at every size a menu or panel asks for.
TEST_F(InstallJourney, InstallsAValidEntryForTheInstalledProgramAndItsIcons)
{
    ASSERT_TRUE(QFileInfo(installed("bin/pelloquin")).isExecutable());
    EXPECT_TRUE(QFileInfo(installed("share/pelloquin/Support/help.html")).isFile());

    bool valid = false;
    const QString problems =
        QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("desktop-file-validate"), {entryPath()}, &valid));
    EXPECT_TRUE(valid) << problems.toStdString();
    EXPECT_EQ(problems.trimmed().toStdString(), "") << "hints and warnings count too";

    const QMap<QString, QString> entry = entryKeys(entryPath());
    const QStringList exec = entry.value("Exec").split(' ', Qt::SkipEmptyParts);
    ASSERT_FALSE(exec.isEmpty()) << "no Exec key";
    EXPECT_EQ(exec.first().toStdString(), installed("bin/pelloquin").toStdString());
    EXPECT_TRUE(exec.contains("%u")) << "the link must reach the program";
    EXPECT_TRUE(entry.value("MimeType").split(';').contains("x-scheme-handler/pelloquin"));
    EXPECT_EQ(entry.value("Icon").toStdString(), "pelloquin");
    EXPECT_FALSE(entry.value("Categories").isEmpty());

    // Registered where xdg-open and desktops look a link's handler up.
    QFile cache(installed("share/applications/mimeinfo.cache"));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(cache.readAll()).contains("x-scheme-handler/pelloquin=pelloquin.desktop;"));

    QFile source(TestEnvironment::sourceDir() + "/resources/icons/pelloquin.svg");
    QFile svg(installed("share/icons/hicolor/scalable/apps/pelloquin.svg"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << "no scalable icon";
    EXPECT_EQ(svg.readAll(), source.readAll());

    // The icon is a rounded blue square: transparent in its corners, opaque
    // blue at the left of its middle, opaque in its centre, at every size.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/pelloquin.png").arg(size));
        const QImage icon(path);
        ASSERT_FALSE(icon.isNull()) << path.toStdString();
        EXPECT_EQ(icon.size(), QSize(size, size)) << path.toStdString();
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << path.toStdString();
        EXPECT_EQ(icon.pixelColor(size - 1, size - 1).alpha(), 0) << path.toStdString();
        EXPECT_EQ(icon.pixelColor(size / 2, size / 2).alpha(), 255) << path.toStdString();
        const QColor left = icon.pixelColor(size / 8, size / 2);
        EXPECT_EQ(left.alpha(), 255) << path.toStdString();
        EXPECT_GT(left.blue(), left.red() + 80) << path.toStdString();
    }
}

// A user installs, starts the installed program, and a pelloquin: link opened
// with xdg-open starts a capture in it; its windows carry the class the entry
// names, so a desktop files them under the entry.
TEST_F(InstallJourney, TheInstalledProgramRunsAndXdgOpenHandsItsLinks)
{
    writePreferences(setUpDone());
    useProgram(installed("bin/pelloquin"));
    startReadyProgram();
    // It runs the installed libraries, not the build's.
    const QStringList libraries = loadedLibrariesOfOurs(pid());
    EXPECT_FALSE(libraries.isEmpty());
    for (const QString& library : libraries)
        EXPECT_TRUE(library.startsWith(installed("lib/pelloquin/"))) << library.toStdString();

    QString output;
    ASSERT_TRUE(openWithXdgOpen(QStringLiteral("pelloquin://capture"), &output)) << output.toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("Creating RegionSelector")));
    ASSERT_TRUE(waitForSelectionPanels());
    screenshot(QStringLiteral("capture-by-link"));

    // Every window it shows now (the main window, the selection panels) is
    // filed under the entry.
    const QString wmClass = entryKeys(entryPath()).value("StartupWMClass");
    EXPECT_FALSE(wmClass.isEmpty());
    const QList<Window> windows = windowsOf(pid());
    EXPECT_FALSE(windows.isEmpty());
    for (const Window& window : windows)
        EXPECT_EQ(windowClass(window.id).toStdString(), wmClass.toStdString()) << window.name.toStdString();

    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(QStringLiteral("Pelloquin selection")).isEmpty(); }, 10s));
}
