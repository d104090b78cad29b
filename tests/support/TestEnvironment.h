#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <string>

// Helpers shared by the tests.
namespace TestEnvironment {

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME,
// XDG_RUNTIME_DIR and XDG_CONFIG_DIRS into one temporary folder that lives
// until the process ends. Called by the shared main() before QApplication.
void isolateHome();

// The temporary home folder set up by isolateHome().
QString homePath();

// Processes events until `condition` holds or `timeout` runs out; returns the
// final value of `condition`. Use this instead of fixed sleeps.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Processes events for `duration` and says whether `condition` stayed false
// all along: how a test shows that something does not happen (a delivery
// after a cancel). Fails at the first moment it holds.
bool staysFalseFor(const std::function<bool()>& condition, std::chrono::milliseconds duration);

// The checkout and the build folder. CTest passes them as PELLOQUIN_SOURCE_DIR
// and PELLOQUIN_BINARY_DIR; a program started by hand finds the build folder
// above its own executable (the one holding CMakeCache.txt) and the checkout
// from that cache. Nothing absolute is compiled in, so every clone builds the
// same objects and shares the compiler cache.
QString sourceDir();
QString binaryDir();

// True when the tests run on a real X server (the "x11" label).
bool hasX11Display();

// Runs a program with arguments (no shell), waits for it and returns its
// standard output; `ok` reports a zero exit code.
QByteArray runProgram(const QString& program, const QStringList& arguments,
                      bool* ok = nullptr, int timeoutMs = 10000);

// Whether this program was started at twice the scale (QT_SCALE_FACTOR=2).
bool atTwiceTheScale();

// Runs the tests of this program that `filter` names (gtest's filter) again
// in a program of their own started at twice the scale, since Qt takes the
// scale once, at its start. True when it ended passing; `output` receives
// the end of what it printed.
bool passesAtTwiceTheScale(const QString& filter, std::string* output, int timeoutMs = 300000);

// A fixture image with a recognisable pattern: every pixel differs from its
// neighbours, so an off-by-one crop or a scaled copy shows at once.
QImage patternImage(int width, int height, int seed = 0);

}  // namespace TestEnvironment
