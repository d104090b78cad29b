/*
 * Launches the built program, waits for its first four log lines, stops it and then checks those
 * lines and the log folder's permissions. The log file is the only channel between program and
 * test.
 */
#include "Platform/XdgPaths.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Starting the program opens its log at the XDG state path and writes the
// session banner in the log's line format.
TEST(StartupLogX11, ProgramWritesItsBannerToTheStateFolder)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    const QString logFile = XdgPaths::stateHome() + "/MorrowFell/Pelloquin/Logs/pelloquin.log";
    // An old log could satisfy the wait below without this run writing anything.
    QFile::remove(logFile);

    QProcess program;
    program.setProgram(TestEnvironment::binaryDir() + "/src/pelloquin");
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start();
    ASSERT_TRUE(program.waitForStarted());

    // Reads the file afresh on each call; an unopened file counts as no lines.
    const auto lines = [&] {
        QFile file(logFile);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    };
    // The result is kept and asserted only after the program is stopped, because a failed ASSERT
    // returns at once.
    const bool written = TestEnvironment::waitFor([&] { return lines().size() >= 4; }, std::chrono::seconds(20));
    program.terminate();
    program.waitForFinished(5000);
    ASSERT_TRUE(written) << logFile.toStdString();

    const QStringList banner = lines();
    const QRegularExpression info(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\[INFO\\] \u2139\uFE0F (.*)$"));
    // Matched by position against the text after the prefix; "App Version: 1.4.0 (12)" would fit
    // the second.
    const char* messages[] = {"^=== Logger Session Started ===$", "^App Version: \\S+ \\(\\S+\\)$", "^OS Version: .+$",
                              "^Device: .+$"};
    for (int i = 0; i < 4; ++i) {
        const auto match = info.match(banner[i]);
        ASSERT_TRUE(match.hasMatch()) << banner[i].toStdString();
        EXPECT_TRUE(QRegularExpression(QLatin1String(messages[i])).match(match.captured(1)).hasMatch())
            << banner[i].toStdString();
    }
    // The banner names this computer in Linux terms, never a Mac.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(banner[i].contains(QLatin1String("Mac"))) << banner[i].toStdString();
    // Mode 0700 leaves 0 here, while 0750 would leave the group's read bit and fail.
    EXPECT_EQ(QFile::permissions(XdgPaths::logsDir()) & (QFile::ReadOther | QFile::ReadGroup), 0);
}
