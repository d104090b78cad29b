/*
 * Runs a real xmessage next to a window of the test's own and checks that the listing holds the
 * first, under the name in its desktop file, and not the second. The listing is polled, because
 * windows come and go on the server at their own pace.
 */
#include "Platform/X11RunningApplications.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The result points into the vector passed in, so it holds only while that vector lives unchanged.
const RunningApplication* find(const std::vector<RunningApplication>& apps, const QString& id)
{
    auto it = std::find_if(apps.begin(), apps.end(), [&](const RunningApplication& a) { return a.bundleIdentifier == id; });
    return it == apps.end() ? nullptr : &*it;
}

}  // namespace

TEST(RunningApplicationsX11, ListsAnotherProgramsWindowByClassWithItsDesktopName)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    QTemporaryDir dir;
    {
        // Leaving the block closes the file, so its text is on disk before the folder is read.
        QFile file(dir.path() + "/xmessage.desktop");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Message Box\n");
    }
    X11RunningApplications apps({dir.path()});

    // Our own windows are never listed as another application.
    QWidget own;
    own.resize(100, 100);
    own.show();
    // Mapped at the X server before anything is listed, or "never listed"
    // would hold for a window that is not there yet.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return own.windowHandle() && own.windowHandle()->isExposed(); }));
    ASSERT_FALSE(TestEnvironment::runProgram("xdotool", {"search", "--onlyvisible", "--pid",
                                                          QString::number(QCoreApplication::applicationPid())})
                     .trimmed()
                     .isEmpty())
        << "the X server does not show our own window";

    QProcess program;
    program.start("xmessage", {"-geometry", "+50+50", "running"});
    ASSERT_TRUE(program.waitForStarted());
    const RunningApplication* listed = nullptr;
    // Declared outside the polling lambda because `listed` points into it and is read after the
    // wait.
    std::vector<RunningApplication> snapshot;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        snapshot = apps.runningApplications();
        listed = find(snapshot, "Xmessage");
        return listed != nullptr;
    }));
    EXPECT_EQ(listed->localizedName, QString("Message Box"));
    EXPECT_TRUE(listed->isRegular);
    const std::optional<QString> ownId = apps.ownBundleIdentifier();
    // An empty optional differs from every identifier, so without this check the loop below would
    // pass while proving nothing.
    ASSERT_TRUE(ownId.has_value());
    for (const RunningApplication& app : snapshot)
        EXPECT_NE(app.bundleIdentifier, ownId);

    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return find(apps.runningApplications(), "Xmessage") == nullptr; }));
}
