/*
 * Exercises the autostart entry that starts the program at login: writing it, removing it, reading
 * it back as on or off, and quoting the program's path in its Exec line. The tests that use files
 * keep them in a temporary folder passed to LoginItem. Hand-made entries from entryWithExec test
 * the reading side apart from what registerEntry writes. The two sides then meet in round trips,
 * through execValue and programOfExec, and through gio starting a registered entry.
 */
#include "Platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

#include <algorithm>

namespace {

// Creates the parent folders first, because opening a file does not. A failed ASSERT returns from
// this helper only, so the calling test goes on. The content is flushed when the QFile goes out of
// scope.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A program the desktop may start.
void writeProgram(const QString& path, const QByteArray& script = "#!/bin/sh\n")
{
    writeFile(path, script);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

// The exec text goes in as it is, so quotes and percent signs are up to the caller. Lines in extra
// join the same group and need their own line ends.
QByteArray entryWithExec(const QString& exec, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=Pelloquin\nExec=" + exec.toUtf8() + "\n" + extra;
}

}  // namespace

TEST(LoginItem, RegisterWritesAnEntryNamingUsAndUnregisterRemovesIt)
{
    QTemporaryDir root;
    // A path with a space, a quote, a dollar and a percent sign survives the
    // desktop-entry quoting both ways.
    const QString executable = root.filePath(QStringLiteral("odd dir/pel\"lo$quin%1"));
    // An entry counts as enabled only if its program exists and may run, so the program is written
    // first.
    writeProgram(executable);
    LoginItem item(root.filePath(QStringLiteral("autostart")), executable);
    EXPECT_FALSE(item.isEnabled());

    const Result<QString> registered = item.registerEntry();
    ASSERT_TRUE(registered) << registered.error().toStdString();
    EXPECT_EQ(*registered, root.filePath(QStringLiteral("autostart/pelloquin.desktop")));
    EXPECT_TRUE(item.isEnabled());
    QFile file(item.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Type=Application\n")));
    file.close();

    ASSERT_TRUE(item.unregisterEntry());
    EXPECT_FALSE(QFileInfo::exists(item.entryPath()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.unregisterEntry()) << "removing an entry that is already gone is no failure";
}

TEST(LoginItem, OnlyAReadableVisibleEntryNamingUsCountsAsEnabled)
{
    QTemporaryDir root;
    const QString executable = root.filePath(QStringLiteral("pelloquin"));
    writeProgram(executable);
    // The same file name in another folder: an entry has to match by its whole path.
    const QString other = root.filePath(QStringLiteral("other/pelloquin"));
    writeProgram(other);
    const QString notExecutable = root.filePath(QStringLiteral("plain/pelloquin"));
    writeFile(notExecutable, "#!/bin/sh\n");
    const QString percent = root.filePath(QStringLiteral("50%/pelloquin"));
    writeProgram(percent);
    LoginItem item(root.filePath(QStringLiteral("autostart")), executable);

    // The programs named in these rows exist and may run, so a false answer comes from the entry's
    // text alone.
    const struct {
        const char* name;
        QByteArray content;
        bool enabled;
    } cases[] = {
        {"plain path", entryWithExec(executable), true},
        {"quoted with an argument", entryWithExec('"' + executable + "\" --quiet"), true},
        {"hidden by the user", entryWithExec(executable, "Hidden=true\n"), false},
        {"switched off in GNOME", entryWithExec(executable, "X-GNOME-Autostart-enabled=false\n"), false},
        {"another build's entry", entryWithExec(other), false},
        {"no Exec", "[Desktop Entry]\nType=Application\n", false},
        {"unterminated quote", entryWithExec('"' + executable), false},
        {"Exec outside the entry group", "[Desktop Action x]\nExec=" + executable.toUtf8() + "\n", false},
        {"not a desktop entry", "\x89PNG\r\n\x1a\n binary", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening with WriteOnly truncates, so nothing of the previous row's entry is left behind.
        writeFile(item.entryPath(), c.content);
        EXPECT_EQ(item.isEnabled(), c.enabled);
    }

    // Naming us is not enough: the desktop must be able to start the entry.
    const struct {
        const char* name;
        // Each row's entry names this same path, so here a false answer is about starting it.
        QString executable;
        QByteArray content;
        bool enabled;
    } runnable[] = {
        {"a program that may not run", notExecutable, entryWithExec(notExecutable), false},
        {"a program that is gone", root.filePath(QStringLiteral("gone/pelloquin")),
         entryWithExec(root.filePath(QStringLiteral("gone/pelloquin"))), false},
        // GLib looks the first word up before undoing %%, so it finds no program.
        {"a doubled % as the first word", percent, entryWithExec('"' + QString(percent).replace("%", "%%") + '"'), false},
        {"a doubled % behind env", percent, entryWithExec("env \"" + QString(percent).replace("%", "%%") + '"'), true},
        {"behind a launcher that is not there", executable,
         entryWithExec("no-such-launcher-here \"" + executable + '"'), false},
    };
    for (const auto& c : runnable) {
        SCOPED_TRACE(c.name);
        LoginItem other(root.filePath(QStringLiteral("autostart")), c.executable);
        writeFile(other.entryPath(), c.content);
        EXPECT_EQ(other.isEnabled(), c.enabled);
    }
}

TEST(LoginItem, AFolderThatCannotBeMadeIsAReportedFailure)
{
    QTemporaryDir root;
    const QString blocked = root.filePath(QStringLiteral("autostart"));
    // A plain file at the folder's path makes creating the folder fail whatever rights the test
    // runs with.
    writeFile(blocked, "a file where the folder belongs");
    LoginItem item(blocked, root.filePath(QStringLiteral("pelloquin")));
    const Result<QString> registered = item.registerEntry();
    EXPECT_FALSE(registered);
    EXPECT_FALSE(registered.error().isEmpty());
    EXPECT_FALSE(item.isEnabled());
}

TEST(LoginItem, ExecQuotingRoundTrips)
{
    for (const QString& path : {QStringLiteral("/usr/bin/pelloquin"), QStringLiteral("/opt/My Apps/pelloquin"),
                                QStringLiteral("/x/a\\b`c$d\"e%f"), QStringLiteral("/x/line\nExec=/bin/evil\tx\ry"),
                                QStringLiteral("/x/100%% sure; 'quoted' #not a comment")}) {
        SCOPED_TRACE(path.toStdString());
        const QString value = LoginItem::execValue(path);
        // Two forms are allowed: the quoted path alone, or behind env, where a doubled percent
        // sign is no longer in the first word that GLib looks up.
        EXPECT_TRUE(value.startsWith(QLatin1Char('"')) || value.startsWith(QStringLiteral("env \"")));
        EXPECT_FALSE(value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')));
        EXPECT_EQ(LoginItem::programOfExec(value), path);
    }
}

// The entry as written is one the desktop really starts, whatever the path
// holds: gio, the launcher GNOME and most desktops use, runs it, and the
// setting then reads back as on. A line break in the path stays inside the
// Exec line instead of starting a key of its own.
TEST(LoginItem, TheDesktopStartsTheEntryForAnyPath)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(gio.isEmpty()) << "gio is not installed: install the Debian package libglib2.0-bin (scripts/install-deps does)";
    QTemporaryDir root;
    const QString marker = root.filePath(QStringLiteral("started"));
    const QStringList names = {
        QStringLiteral("plain"),
        QStringLiteral("with space"),
        QStringLiteral("quote\" back`tick$dollar\\slash"),
        QStringLiteral("100% and %u and %%"),
        QStringLiteral("line\nExec=/bin/false\nHidden=true"),
        QStringLiteral("tab\tand 'single';semicolon#hash"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The name with a line break also holds slashes, so it becomes several nested folders,
        // which writeFile creates.
        const QString executable = root.filePath(name + QStringLiteral("/pelloquin"));
        // The script writes the path it was started under to the marker, so the test can compare
        // it with the path registered.
        writeProgram(executable, "#!/bin/sh\necho \"$0\" > '" + QFile::encodeName(marker) + "'\n");
        LoginItem item(root.filePath(QStringLiteral("autostart")), executable);
        ASSERT_TRUE(item.registerEntry());
        EXPECT_TRUE(item.isEnabled());

        QFile file(item.entryPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Written raw, the line break in one of the names would leave a second line starting with
        // Exec, and the count would be 2.
        const auto execLines = std::count_if(lines.begin(), lines.end(), [](const QByteArray& line) { return line.startsWith("Exec"); });
        EXPECT_EQ(execLines, 1);
        EXPECT_FALSE(lines.contains("Hidden=true"));

        // A marker left by the previous name would satisfy the wait below before this program had
        // run.
        QFile::remove(marker);
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), item.entryPath()});
        ASSERT_TRUE(launch.waitForFinished(10000));
        EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
        // gio may exit before the program has written anything. The shell creates the marker empty
        // before echo fills it, so the wait is for a size above 0, and a new QFileInfo on each try
        // avoids a cached size.
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return QFileInfo(marker).size() > 0; }))
            << "the desktop did not start the entry";
        QFile started(marker);
        ASSERT_TRUE(started.open(QIODevice::ReadOnly));
        // Drops the newline that echo adds.
        EXPECT_EQ(QString::fromUtf8(started.readAll()).chopped(1), executable);
    }
}
