/*
 * Starts the built program as real processes and judges them by exit status and by the text of the
 * shared log. One process stays up for the whole test, while a short-lived one is started for each
 * link. The log must show the launch before any link is sent, since a link needs a running program
 * to receive it.
 */
#include "Platform/XdgPaths.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString binary()
{
    return TestEnvironment::binaryDir() + "/src/pelloquin";
}

// Gives an empty string while the log can't be opened, so a polling caller simply tries again.
QString logText()
{
    QFile file(XdgPaths::logsDir() + QStringLiteral("/pelloquin.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// A later start is a small client: it hands its link to the running program
// and exits without building a GUI of its own, so it works even where no Qt
// platform could be loaded.
TEST(SecondStartX11, HandsItsLinkToTheRunningProgramWithoutAGui)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    QProcess first;
    first.setProgram(binary());
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.start();
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(TestEnvironment::waitFor([] { return logText().contains(QStringLiteral("App Launched")); },
                                         std::chrono::seconds(20)));

    struct Case {
        QStringList arguments;
        const char* logged;  // what the running program does with it
    };
    const Case cases[] = {
        {{QStringLiteral("pelloquin://capture")}, "Creating RegionSelector"},
        {{QStringLiteral("pelloquin://no-such-command")}, "Rejected deep link"},
    };
    for (const Case& c : cases) {
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt aborts a GUI application whose platform plugin can't be loaded, so a normal exit with
        // code 0 shows that none was built.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(binary(), c.arguments);
        ASSERT_TRUE(second.waitForFinished(20000)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(second.exitCode(), 0) << c.arguments.join(' ').toStdString();
        // Polled because the first process writes this line, possibly after the second has exited.
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return logText().contains(QLatin1String(c.logged)); },
                                             std::chrono::seconds(10)))
            << c.logged;
    }
    // Neither link, accepted or rejected, may end the running program.
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
}
