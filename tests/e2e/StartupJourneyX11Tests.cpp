// Starting the program where it cannot run: it says why and ends with a
// failure code, rather than hanging or crashing.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

using namespace Journey;

namespace {
class StartupJourney : public JourneyTest {};
}  // namespace

TEST_F(StartupJourney, WithoutAnXDisplayItSaysSoAndExitsWithAFailure)
{
    QProcessEnvironment environment = this->environment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProgram(programBinary());
    program.setProcessEnvironment(environment);
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program.state() == QProcess::NotRunning; }, 20s))
        << "the program kept running without a display";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_NE(program.exitCode(), 0);
    const QString said = QString::fromUtf8(program.readAllStandardError() + program.readAllStandardOutput());
    EXPECT_TRUE(said.contains(QStringLiteral("X11 display"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("DISPLAY is not set"))) << said.toStdString();
}
