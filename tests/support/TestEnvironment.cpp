/*
 * Gives tests a private home, waits that keep the event loop running, the project's folders, child
 * processes and fixture images. isolateHome() has to run before anything reads the home or XDG
 * variables, since it works by changing the process environment. The folder lookups prefer the
 * environment and otherwise start from the running executable, and sourceDir() builds on
 * binaryDir().
 */
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>

namespace TestEnvironment {
namespace {
QTemporaryDir* home = nullptr;
}

void isolateHome()
{
    // A second call keeps the first home, so paths already handed out stay valid.
    if (home)
        return;
    home = new QTemporaryDir(QDir::tempPath() + "/pelloquin-test-XXXXXX");  // lives until exit
    const QString root = home->path();
    const struct { const char* name; const char* sub; } folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_RUNTIME_DIR", "/runtime"},
        {"XDG_CONFIG_DIRS", "/etc-xdg"},
    };
    for (const auto& folder : folders) {
        const QString path = root + folder.sub;
        QDir().mkpath(path);
        qputenv(folder.name, path.toLocal8Bit());
    }
    // The XDG specification wants the runtime folder open to its owner alone.
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString homePath()
{
    return home ? home->path() : QString();
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // One last look, so a condition that came true since the loop's test still counts.
        if (timer.elapsed() > timeout.count())
            return condition();
        // Delivers queued events and timers, on which most conditions depend; the short sleep
        // keeps an idle wait from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

bool staysFalseFor(const std::function<bool()>& condition, std::chrono::milliseconds duration)
{
    // A condition that comes true ends the wait at once, while success takes the whole duration.
    return !waitFor(condition, duration);
}

namespace {

// The build folder found above this executable: the first folder that holds
// CMakeCache.txt.
QString buildFolderAboveExecutable()
{
    QDir dir(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    // The path still ends in the executable's name; this step leaves its folder. The loop then
    // looks there and in up to five folders above.
    dir.cdUp();
    for (int level = 0; level < 6; ++level) {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return dir.absolutePath();
        if (!dir.cdUp())
            break;
    }
    return QString();
}

QString checkoutNamedBy(const QString& buildFolder)
{
    QFile cache(buildFolder + "/CMakeCache.txt");
    if (!cache.open(QIODevice::ReadOnly))
        return QString();
    // CMake stores the top source folder under this key: a line ending in "=/src/app" gives
    // "/src/app".
    const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(key))
            return QString::fromLocal8Bit(line.mid(key.size()));
    }
    return QString();
}

}  // namespace

QString binaryDir()
{
    const QString fromCTest = qEnvironmentVariable("PELLOQUIN_BINARY_DIR");
    return fromCTest.isEmpty() ? buildFolderAboveExecutable() : fromCTest;
}

QString sourceDir()
{
    const QString fromCTest = qEnvironmentVariable("PELLOQUIN_SOURCE_DIR");
    return fromCTest.isEmpty() ? checkoutNamedBy(binaryDir()) : fromCTest;
}

bool hasX11Display()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QByteArray runProgram(const QString& program, const QStringList& arguments, bool* ok, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    // False as well when the program could not start, crashed or ran out of time; what it printed
    // until then is returned all the same.
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

bool atTwiceTheScale()
{
    return qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2");
}

bool passesAtTwiceTheScale(const QString& filter, std::string* output, int timeoutMs)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    run.setProcessEnvironment(environment);
    // Puts error output in the same stream, so `output` shows it in place among the test results.
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    const bool ended = run.waitForStarted() && run.waitForFinished(timeoutMs);
    if (output)
        *output = run.readAll().right(6000).toStdString();
    return ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

QImage patternImage(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Steps of 7 and 13 are odd, so red repeats only after 256 columns and green after 256
        // rows. With seed 0, pixel (1, 0) is (7, 0, 5) and pixel (0, 1) is (0, 13, 5); another
        // seed shifts the three channels by different amounts.
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 7 + seed) & 0xff, (y * 13 + seed * 3) & 0xff, ((x + y) * 5 + seed * 11) & 0xff);
    }
    return image;
}

}  // namespace TestEnvironment
