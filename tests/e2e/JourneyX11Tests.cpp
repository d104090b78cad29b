// Journeys through the real program, driven only from outside: the pointer and
// keys (xdotool), links, the clipboard (xclip) and the files it writes. Each
// journey starts the built program with the fresh profile of this test
// process and leaves screenshots of its steps when it fails.
#include "Platform/XdgPaths.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <iostream>

#include <gtest/gtest.h>

namespace {

QString binary()
{
    return QStringLiteral(PELLOQUIN_BINARY_DIR "/src/pelloquin");
}

bool xdotool(const QStringList& arguments)
{
    bool ok = false;
    TestEnvironment::runProgram(QStringLiteral("xdotool"), arguments, &ok);
    return ok;
}

QString logText()
{
    QFile file(XdgPaths::logsDir() + QStringLiteral("/pelloquin.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A window showing a known pattern: the "wallpaper" the journeys capture.
class PatternWindow : public QWidget {
public:
    explicit PatternWindow(const QImage& image)
        : image_(image)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        setFixedSize(image.size());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

private:
    QImage image_;
};

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasX11Display());
        shots_ = QDir::tempPath() + QStringLiteral("/pelloquin-journey-") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir().mkpath(shots_);
    }

    void TearDown() override
    {
        if (HasFailure()) {
            screenshot(QStringLiteral("failure"));
            std::cerr << "Journey screenshots in " << shots_.toStdString() << "\nLog:\n" << logText().right(4000).toStdString() << std::endl;
        }
        stopProgram();
    }

    void startProgram(const QStringList& arguments = {})
    {
        program_ = std::make_unique<QProcess>();
        program_->setProgram(binary());
        program_->setArguments(arguments);
        program_->setProcessChannelMode(QProcess::ForwardedChannels);
        program_->start();
        ASSERT_TRUE(program_->waitForStarted());
    }

    void stopProgram()
    {
        if (!program_)
            return;
        program_->terminate();
        if (!program_->waitForFinished(5000))
            program_->kill();
        program_.reset();
    }

    bool waitForLog(const QString& line, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return TestEnvironment::waitFor([&] { return logText().contains(line); }, timeout);
    }

    void screenshot(const QString& step)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        screen->grabWindow(0).save(shots_ + QLatin1Char('/') + step + QStringLiteral(".png"));
    }

    QString shots_;
    std::unique_ptr<QProcess> program_;
};

}  // namespace

// First run: welcome, onboarding, then a capture by hotkey over a known
// pattern; the pinned window shows exactly those pixels; a second run skips
// the first-run windows.
TEST_F(Journey, FirstRunThenCaptureByHotkey)
{
    const QImage pattern = TestEnvironment::patternImage(400, 300, 7);
    PatternWindow wallpaper(pattern);
    wallpaper.move(300, 250);
    wallpaper.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return wallpaper.windowHandle() && wallpaper.windowHandle()->isExposed(); }));

    startProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("Showing Welcome Window")));
    screenshot(QStringLiteral("1-welcome"));
    ASSERT_TRUE(TestEnvironment::waitFor([] { return xdotool({"search", "--name", "Welcome to Pelloquin"}); }));
    xdotool({"search", "--name", "Welcome to Pelloquin", "windowactivate", "--sync"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(TestEnvironment::waitFor([] { return xdotool({"search", "--name", "Pelloquin Permissions"}); }));
    screenshot(QStringLiteral("2-onboarding"));
    xdotool({"search", "--name", "Pelloquin Permissions", "windowactivate", "--sync"});
    // Continue becomes enabled within a second: X11 needs no permission.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        xdotool({"key", "Return"});
        return logText().contains(QStringLiteral("completeSetup() started"));
    }, std::chrono::seconds(10)));
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully")));

    // Super+N (the table's control+N) starts a capture; drag over the pattern.
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "super+n"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("Creating RegionSelector")));
    TestEnvironment::waitFor([] { return false; }, std::chrono::milliseconds(600));  // let the panels map
    screenshot(QStringLiteral("3-selecting"));
    ASSERT_TRUE(xdotool({"mousemove", "350", "300"}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    for (int step = 1; step <= 10; ++step)
        xdotool({"mousemove", QString::number(350 + step * 20), QString::number(300 + step * 15)});
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("OverlayWindow presented")));
    TestEnvironment::waitFor([] { return false; }, std::chrono::milliseconds(800));
    screenshot(QStringLiteral("4-pinned"));

    // With the pattern window gone, the pinned capture alone shows the pattern,
    // where its pixels came from, as they were.
    wallpaper.hide();
    TestEnvironment::waitFor([] { return false; }, std::chrono::milliseconds(500));
    screenshot(QStringLiteral("5-pinned-alone"));
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    int mismatches = 0;
    for (int y = 320; y < 430; y += 7)
        for (int x = 370; x < 530; x += 9)
            if (screen.pixelColor(x, y) != pattern.pixelColor(x - 300, y - 250))
                ++mismatches;
    EXPECT_EQ(mismatches, 0);

    stopProgram();
    startProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("Skipping Onboarding - Completing Setup")));
}
