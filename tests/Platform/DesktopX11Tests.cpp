// The real desktop: screens and identifiers from the X server, the pointer,
// and top-level windows placed by global rectangles under a window manager.
#include "Platform/Desktop.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

void PrintTo(const GlobalRect& r, std::ostream* os)
{
    *os << "GlobalRect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
void PrintTo(const GlobalPoint& p, std::ostream* os) { *os << "GlobalPoint(" << p.x << ", " << p.y << ")"; }

namespace {

// The window's client area as the X server places it (absolute, y down).
QRect serverGeometry(const QWidget& window)
{
    bool ok = false;
    const QString info = QString::fromUtf8(
        TestEnvironment::runProgram("xwininfo", {"-id", QString::number(window.winId())}, &ok));
    if (!ok)
        return {};
    auto field = [&](const char* label) {
        const QRegularExpression pattern(QString::fromLatin1(label) + R"(:\s*(-?\d+))");
        return pattern.match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

}  // namespace

TEST(DesktopX11, ReportsTheScreenWithItsRandrOutputID)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    Desktop& desktop = Desktop::shared();
    const QList<DesktopScreen> screens = desktop.screens();
    ASSERT_FALSE(screens.isEmpty());

    const DesktopScreen& primary = screens.first();
    QScreen* qtPrimary = QGuiApplication::primaryScreen();
    EXPECT_NE(primary.displayID, 0u);
    EXPECT_EQ(primary.frame, GlobalRect(0, 0, qtPrimary->geometry().width(), qtPrimary->geometry().height()));
    EXPECT_EQ(desktop.qtScreen(primary.displayID), qtPrimary);
    EXPECT_EQ(desktop.screenFor(primary.displayID)->name, qtPrimary->name());

    // The identifier is the server's own id for the connected output.
    bool ok = false;
    const QString randr = QString::fromUtf8(TestEnvironment::runProgram("xrandr", {"--verbose"}, &ok));
    ASSERT_TRUE(ok);
    const QRegularExpression connectedOutput(R"(\n(\S+) connected[^\n]*\n\s*Identifier:\s*0x([0-9a-fA-F]+))");
    const QRegularExpressionMatch match = connectedOutput.match("\n" + randr);
    ASSERT_TRUE(match.hasMatch()) << randr.toStdString();
    EXPECT_EQ(primary.displayID, match.captured(2).toUInt(nullptr, 16));
}

TEST(DesktopX11, PointerLocationIsInGlobalPoints)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    Desktop& desktop = Desktop::shared();
    const double height = desktop.primaryScreen()->frame.height;
    bool ok = false;
    TestEnvironment::runProgram("xdotool", {"mousemove", "500", "300"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return desktop.pointerLocation() == GlobalPoint{500, height - 300}; }))
        << "pointer at (" << desktop.pointerLocation().x << ", " << desktop.pointerLocation().y << ")";
}

TEST(DesktopX11, SetFramePlacesWindowsAtTheGlobalRectUnderTheWindowManager)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    Desktop& desktop = Desktop::shared();
    const double height = desktop.primaryScreen()->frame.height;

    struct Case {
        const char* kind;
        Qt::WindowFlags flags;
    };
    const Case cases[] = {
        {"borderless", Qt::Window | Qt::FramelessWindowHint},
        {"decorated", Qt::Window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QWidget window(nullptr, c.flags);
        window.setWindowTitle(QStringLiteral("pelloquin-desktop-%1").arg(c.kind));
        const GlobalRect target(300, 200, 240, 160);
        desktop.setFrame(&window, target);
        window.show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));

        const QRect expected(300, int(height) - 200 - 160, 240, 160);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return serverGeometry(window) == expected; }))
            << "server geometry " << serverGeometry(window).x() << "," << serverGeometry(window).y();
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return desktop.frame(&window) == target; }));

        // Moving a shown window lands it too.
        const GlobalRect moved(640.4, 480.6, 240, 160);
        desktop.setFrame(&window, moved);
        const QRect movedExpected(640, int(height) - 641, 240, 160);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return serverGeometry(window) == movedExpected; }))
            << "server geometry " << serverGeometry(window).x() << "," << serverGeometry(window).y();
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return desktop.frame(&window) == GlobalRect(640, 481, 240, 160); }));
    }
}

// openbox places a new window after Qt has asked where it is, and now and then
// Qt keeps (0, 0) while the window is shown elsewhere. The race belongs to a
// program's first window, so each try is a fresh run of this test program
// showing one capture-style window; every one must report where it is shown.
TEST(DesktopX11, AFreshProgramsFirstWindowReportsWhereItIsShown)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    if (qEnvironmentVariableIsSet("PELLOQUIN_FIRST_WINDOW_CHILD")) {
        Desktop& desktop = Desktop::shared();
        QWidget window(nullptr,
                       Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
        const GlobalRect target(300, 200, 320, 200);
        desktop.setFrame(&window, target);
        window.show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return desktop.frame(&window) == target; }, std::chrono::milliseconds(2000)))
            << "Qt reports " << window.geometry().x() << "," << window.geometry().y() << ", the server "
            << serverGeometry(window).x() << "," << serverGeometry(window).y();
        return;
    }
    qputenv("PELLOQUIN_FIRST_WINDOW_CHILD", "1");
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=DesktopX11.AFreshProgramsFirstWindowReportsWhereItIsShown")});
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    }
    qunsetenv("PELLOQUIN_FIRST_WINDOW_CHILD");
}

TEST(DesktopX11, SplitIntoTwoMonitorsGivesTwoScreensWithTheirOwnIdentifiers)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    Desktop& desktop = Desktop::shared();
    const DesktopScreen whole = desktop.screens().first();
    const int width = int(whole.frame.width);
    const int height = int(whole.frame.height);
    int changes = 0;
    const QMetaObject::Connection counting = QObject::connect(&desktop, &Desktop::screensChanged, [&] { ++changes; });

    // Left half keeps the output; the right half is a monitor without one.
    auto xrandr = [](const QStringList& arguments) {
        bool ok = false;
        TestEnvironment::runProgram("xrandr", arguments, &ok);
        return ok;
    };
    const QString half = QString("%1/254x%2/286").arg(width / 2).arg(height);
    // Checked without returning early: the monitors must be removed again below.
    EXPECT_TRUE(xrandr({"--setmonitor", "pelloquin-left", half + "+0+0", whole.name}));
    EXPECT_TRUE(xrandr({"--setmonitor", "pelloquin-right", half + QString("+%1+0").arg(width / 2), "none"}));
    const bool split = TestEnvironment::waitFor([&] { return desktop.screens().size() == 2; });

    if (split) {
        const QList<DesktopScreen> screens = desktop.screens();
        EXPECT_GT(changes, 0);
        EXPECT_EQ(screens[0].frame, GlobalRect(0, 0, width / 2, height));
        EXPECT_EQ(screens[0].displayID, whole.displayID);  // the output's id stays with its monitor
        EXPECT_EQ(screens[1].frame, GlobalRect(width / 2, 0, width / 2, height));
        EXPECT_NE(screens[1].displayID, 0u);
        EXPECT_NE(screens[1].displayID, screens[0].displayID);
        ASSERT_TRUE(desktop.screenContaining(GlobalPoint{width * 0.75, 10}));
        EXPECT_EQ(desktop.screenContaining(GlobalPoint{width * 0.75, 10})->displayID, screens[1].displayID);
        EXPECT_EQ(desktop.qtScreen(screens[1].displayID)->name(), "pelloquin-right");
    }

    // Leave the desktop as the next test expects it.
    xrandr({"--delmonitor", "pelloquin-right"});
    xrandr({"--delmonitor", "pelloquin-left"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QList<DesktopScreen> screens = desktop.screens();
        return screens.size() == 1 && screens[0].frame == whole.frame && screens[0].displayID == whole.displayID;
    }));
    QObject::disconnect(counting);
    ASSERT_TRUE(split) << "the X server did not report two monitors";
}

namespace {

// A property of a window as xprop prints it ("_GTK_FRAME_EXTENTS(CARDINAL) =
// 20, 20, 20, 20" gives "20, 20, 20, 20"); empty when the window has none.
QString propertyOf(const QString& window, const char* name)
{
    bool ok = false;
    const QString out = QString::fromUtf8(TestEnvironment::runProgram("xprop", {"-id", window, name}, &ok)).trimmed();
    const qsizetype equals = out.indexOf(QLatin1String(" = "));
    return ok && equals >= 0 ? out.mid(equals + 3) : QString();
}

// The window the window manager wrapped `window` in; empty when none.
QString frameOf(const QWidget& window)
{
    bool ok = false;
    const QString tree = QString::fromUtf8(
        TestEnvironment::runProgram("xwininfo", {"-id", QString::number(window.winId()), "-tree"}, &ok));
    const QString parent = QRegularExpression(R"(Parent window id: (0x[0-9a-f]+))").match(tree).captured(1);
    const QString root = QRegularExpression(R"(Root window id: (0x[0-9a-f]+))").match(tree).captured(1);
    return ok && parent != root ? parent : QString();
}

}  // namespace

// A window that draws its own shadow in a margin tells the window manager
// which part is shadow (so the manager keeps only the rest on the screen) and
// asks the compositor, on the manager's frame too, for no shadow of its own;
// without the margin it says nothing of the kind. The frame keeps its place.
TEST(DesktopX11, AWindowThatDrawsItsOwnShadowSaysWhichPartIsShadow)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    Desktop& desktop = Desktop::shared();
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    const GlobalRect frame(300, 200, 240, 160);
    Desktop::setShadowMargin(&window, 20);
    desktop.setFrame(&window, frame);
    window.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    const QString id = QString::number(window.winId());
    // Set before the window was first shown: nothing to wait for.
    EXPECT_EQ(propertyOf(id, "_GTK_FRAME_EXTENTS"), QStringLiteral("20, 20, 20, 20"));
    EXPECT_EQ(propertyOf(id, "_COMPTON_SHADOW"), QStringLiteral("0"));
    QString wrapper;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(wrapper = frameOf(window)).isEmpty(); }))
        << "the window manager gave the window no frame";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return propertyOf(wrapper, "_COMPTON_SHADOW") == QStringLiteral("0"); }));
    EXPECT_EQ(desktop.frame(&window), frame);

    Desktop::setShadowMargin(&window, 0);
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return propertyOf(id, "_GTK_FRAME_EXTENTS").isEmpty() && propertyOf(id, "_COMPTON_SHADOW").isEmpty()
            && propertyOf(wrapper, "_COMPTON_SHADOW").isEmpty();
    })) << "the window still says it has a shadow of its own";
    EXPECT_EQ(desktop.frame(&window), frame);
}
