// A program left alone with captures pinned is asleep: on a desktop without a
// compositor nothing in it wakes on a timer to look for one starting, and it
// costs the machine nothing while the user works elsewhere. Its main thread
// is watched from outside, by the kernel's count of the times it went to
// sleep.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <optional>

using namespace Journey;

namespace {

// How often the process's main thread has gone to sleep of its own accord
// (each sleep ended by a wake-up), from /proc.
std::optional<long> mainThreadSleeps(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("voluntary_ctxt_switches:\\s*(\\d+)")).match(QString::fromLatin1(status.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLong();
}

class IdleJourney : public JourneyTest {};

}  // namespace

TEST_F(IdleJourney, WithCapturesPinnedAndNoCompositorTheProgramSleeps)
{
    ASSERT_FALSE(XTools::compositorRunning()) << "the test desktop runs no compositor";
    const QImage picture = TestEnvironment::patternImage(1000, 600, 3);
    PictureWindow wallpaper(picture, QPoint(200, 150));
    ASSERT_TRUE(wallpaper.showAndWait());
    writePreferences(setUpDone());
    startReadyProgram();
    const QRect areas[] = {QRect(240, 180, 300, 200), QRect(600, 200, 260, 180), QRect(300, 450, 400, 240)};
    for (const QRect& area : areas)
        ASSERT_TRUE(pin(area)) << "nothing was pinned";
    wallpaper.hide();

    // Once what the pins set going has finished (their compact copies, the
    // screens' repaint), the main thread sleeps through a stretch of five
    // seconds on end: more than three turns of any timer that looked for a
    // compositor every second and a half. A stray wake-up from the desktop
    // only starts the stretch again.
    constexpr qint64 stretchMs = 5000;
    std::optional<long> sleepsAtStart = mainThreadSleeps(pid());
    ASSERT_TRUE(sleepsAtStart) << "the program's main thread cannot be watched";
    QElapsedTimer stretch;
    stretch.start();
    long longestSilenceMs = 0;
    const bool slept = TestEnvironment::waitFor(
        [&] {
            const std::optional<long> sleeps = mainThreadSleeps(pid());
            if (!sleeps)
                return false;
            if (*sleeps != *sleepsAtStart) {
                sleepsAtStart = sleeps;
                stretch.restart();
            }
            longestSilenceMs = std::max(longestSilenceMs, long(stretch.elapsed()));
            return stretch.elapsed() >= stretchMs;
        },
        40s);
    EXPECT_TRUE(slept) << "the program never slept for " << stretchMs << " ms on end; at most " << longestSilenceMs
                       << " ms";
}
