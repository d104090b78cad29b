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

// Opens help.html at a section through a stand-in xdg-open that records the
// page it is given and, when `reads`, reads it as a browser does; the page
// handed over, or empty when xdg-open was not run.
QString openAtSection(bool reads)
{
    QTemporaryDir bin;
    const QString record = bin.path() + QStringLiteral("/opened");
    QFile script(bin.path() + QStringLiteral("/xdg-open"));
    if (!bin.isValid() || !script.open(QIODevice::WriteOnly))
        return {};
    script.write(QStringLiteral("#!/bin/sh\nf=\"${1#file://}\"\n%1printf '%s\\n' \"$f\" >> '%2'\n")
                     .arg(reads ? QStringLiteral("cat \"$f\" > /dev/null\n") : QString(), record)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    static QTemporaryDir shipped;
    const QString help = shipped.path() + QStringLiteral("/help.html");
    QFile helpFile(help);
    if (!helpFile.open(QIODevice::WriteOnly))
        return {};
    helpFile.write("<html><body><h2 id=\"updates\">Updates</h2></body></html>\n");
    helpFile.close();
    QUrl address = QUrl::fromLocalFile(help);
    address.setFragment(QStringLiteral("updates"));

    QString page;
    if (WorkspaceOpener::shared().open(address)) {
        TestEnvironment::waitFor([&] {
            QFile opened(record);
            if (!opened.open(QIODevice::ReadOnly))
                return false;
            page = QString::fromUtf8(opened.readAll()).trimmed();
            return !page.isEmpty();
        }, std::chrono::seconds(10));
    }
    qputenv("PATH", path);
    return page;
}

// The forwarding page goes into the program's own folder in the runtime
// folder, never into a plain "pages" folder another program keeps there
// (whose mode and contents stay as they were), and goes once it is read.
TEST(WorkspaceOpener, AForwardingPageLivesInTheProgramsOwnFolderAndGoesOnceRead)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    // A folder of that plain name that another program keeps there, open to all.
    const QString othersPages = runtime + QStringLiteral("/pages");
    ASSERT_TRUE(QDir().mkpath(othersPages));
    ASSERT_EQ(::chmod(QFile::encodeName(othersPages).constData(), 0755), 0);

    const QString page = openAtSection(true);
    ASSERT_FALSE(page.isEmpty()) << "xdg-open was not run";

    EXPECT_EQ(QFileInfo(page).absolutePath(), runtime + QStringLiteral("/pelloquin/pages")) << page.toStdString();
    EXPECT_EQ(modeOf(othersPages), mode_t(0755)) << "the mode of a folder the program did not make changed";
    EXPECT_TRUE(QDir(othersPages).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "the program wrote into a folder it did not make";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !QFileInfo::exists(page); }, std::chrono::seconds(30)))
        << "the forwarding page stayed after it was read";
}

// A page nobody has read yet stays for the browser: xdg-open may hand it to a
// browser that reads it only later.
TEST(WorkspaceOpener, AForwardingPageNobodyReadStaysForTheBrowser)
{
    const QString page = openAtSection(false);
    ASSERT_FALSE(page.isEmpty()) << "xdg-open was not run";
    EXPECT_FALSE(TestEnvironment::waitFor([&] { return !QFileInfo::exists(page); }, std::chrono::seconds(7)))
        << "the page went before anyone read it";
}
