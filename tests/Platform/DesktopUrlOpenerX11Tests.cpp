// The desktop's link opener as the program uses it, on a real X server (Qt's
// offscreen platform opens nothing).
#include "Platform/DesktopUrlOpener.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The program's own opener hands an allowed link to the desktop's xdg-open as
// one argument, never through a shell, and starts nothing for a refused link.
TEST(DesktopUrlOpener, HandsAllowedLinksToXdgOpenAsOneArgument)
{
    QTemporaryDir folder;
    const QString record = folder.filePath("arguments");
    const QString script = folder.filePath("bin/xdg-open");
    ASSERT_TRUE(QDir().mkpath(folder.filePath("bin")));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + record.toUtf8() + "'\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder.filePath("bin")) + ":" + path);

    DesktopUrlOpener opener;
    const QUrl link(QStringLiteral("https://example.com/a b?q=$(touch x)&r=`id`"));
    EXPECT_TRUE(opener.open(link));
    QByteArray recorded;
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        QFile read(record);
        return read.open(QIODevice::ReadOnly) && (recorded = read.readAll()).endsWith('\n');
    }, std::chrono::seconds(10)));
    EXPECT_EQ(recorded, "1\n" + link.toEncoded() + "\n");

    EXPECT_FALSE(opener.open(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(opener.open(QUrl(QStringLiteral("pelloquin://capture"))));
    qputenv("PATH", path);

    QFile read(record);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), recorded) << "xdg-open ran for a refused link";
}
