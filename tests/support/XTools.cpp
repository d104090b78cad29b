#include "support/XTools.h"

#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

namespace XTools {

QByteArray runServing(const QString& program, const QStringList& arguments, bool* ok, std::chrono::seconds timeout)
{
    QProcess process;
    // Recognition's worker threads only fight each other on a busy machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = TestEnvironment::waitFor([&] { return process.state() == QProcess::NotRunning; }, timeout);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

bool xdotool(const QStringList& arguments)
{
    bool ok = false;
    runServing(QStringLiteral("xdotool"), arguments, &ok);
    return ok;
}

bool clickAt(QPoint global, int button)
{
    return xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click",
                    QString::number(button)});
}

QByteArray clipboard(const QString& type)
{
    bool ok = false;
    const QByteArray data = runServing(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-o"}, &ok);
    return ok ? data : QByteArray();
}

namespace {
// Halves of the 1920 x 1080 test screen, at the millimetres Xvfb reports.
const QString leftHalf = QStringLiteral("960/254x1080/286+0+0");
const QString rightHalf = QStringLiteral("960/254x1080/286+960+0");
}  // namespace

TwoMonitors::TwoMonitors()
{
    bool left = false;
    bool right = false;
    TestEnvironment::runProgram("xrandr", {"--setmonitor", "pelloquin-left", leftHalf, "screen"}, &left);
    TestEnvironment::runProgram("xrandr", {"--setmonitor", "pelloquin-right", rightHalf, "none"}, &right);
    ok_ = left && right && TestEnvironment::waitFor([] { return QGuiApplication::screens().size() == 2; });
}

TwoMonitors::~TwoMonitors()
{
    TestEnvironment::runProgram("xrandr", {"--delmonitor", "pelloquin-left"});
    TestEnvironment::runProgram("xrandr", {"--delmonitor", "pelloquin-right"});
    TestEnvironment::waitFor([] { return QGuiApplication::screens().size() == 1; });
}

}  // namespace XTools
