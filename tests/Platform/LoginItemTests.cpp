#include "Platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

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
    writeFile(executable, "#!/bin/sh\n");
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
    writeFile(executable, "#!/bin/sh\n");
    const QString other = root.filePath(QStringLiteral("other/pelloquin"));
    writeFile(other, "#!/bin/sh\n");
    LoginItem item(root.filePath(QStringLiteral("autostart")), executable);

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
        writeFile(item.entryPath(), c.content);
        EXPECT_EQ(item.isEnabled(), c.enabled);
    }
}

TEST(LoginItem, AFolderThatCannotBeMadeIsAReportedFailure)
{
    QTemporaryDir root;
    const QString blocked = root.filePath(QStringLiteral("autostart"));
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
                                QStringLiteral("/x/a\\b`c$d\"e%f")}) {
        SCOPED_TRACE(path.toStdString());
        const QString value = LoginItem::execValue(path);
        EXPECT_TRUE(value.startsWith(QLatin1Char('"')));
        EXPECT_EQ(LoginItem::programOfExec(value), path);
    }
}
