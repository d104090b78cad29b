// The desktop's opener with a stand-in xdg-open: a local page opened at a
// section goes through a small forwarding page of the program's own, in its
// own folder of the runtime folder, and that page goes once it has been read.
#include "Platform/WorkspaceOpener.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

}  // namespace

// Before, the page went into a folder named plainly "pages" in the runtime
// folder, whoever had made it, made that folder user-only, and stayed there
// for good.
TEST(WorkspaceOpener, AForwardingPageLivesInTheProgramsOwnFolderAndGoesOnceRead)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    // A folder of that plain name that another program keeps there, open to all.
    const QString othersPages = runtime + QStringLiteral("/pages");
    ASSERT_TRUE(QDir().mkpath(othersPages));
    ASSERT_EQ(::chmod(QFile::encodeName(othersPages).constData(), 0755), 0);

    // An xdg-open that reads what it is given, as a browser does, and records it.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString record = bin.path() + QStringLiteral("/opened");
    QFile script(bin.path() + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nf=\"${1#file://}\"\ncat \"$f\" > /dev/null\nprintf '%s\\n' \"$f\" >> '%1'\n")
                     .arg(record)
                     .toUtf8());
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    QTemporaryDir shipped;
    ASSERT_TRUE(shipped.isValid());
    const QString help = shipped.path() + QStringLiteral("/help.html");
    QFile helpFile(help);
    ASSERT_TRUE(helpFile.open(QIODevice::WriteOnly));
    helpFile.write("<html><body><h2 id=\"updates\">Updates</h2></body></html>\n");
    helpFile.close();
    QUrl address = QUrl::fromLocalFile(help);
    address.setFragment(QStringLiteral("updates"));

    ASSERT_TRUE(WorkspaceOpener::shared().open(address));
    QString page;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        QFile opened(record);
        if (!opened.open(QIODevice::ReadOnly))
            return false;
        page = QString::fromUtf8(opened.readAll()).trimmed();
        return !page.isEmpty();
    }, std::chrono::seconds(10))) << "xdg-open was not run";
    qputenv("PATH", path);

    EXPECT_EQ(QFileInfo(page).absolutePath(), runtime + QStringLiteral("/pelloquin/pages")) << page.toStdString();
    EXPECT_EQ(modeOf(othersPages), mode_t(0755)) << "the mode of a folder the program did not make changed";
    EXPECT_TRUE(QDir(othersPages).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "the program wrote into a folder it did not make";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !QFileInfo::exists(page); }, std::chrono::seconds(30)))
        << "the forwarding page stayed after it was read";
}
