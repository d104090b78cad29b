// Settings and About float above the pinned captures, as the program's own
// panels: shown, and again once the user has worked in a capture and comes
// back by the window's title bar, on openbox, openbox with picom, and xfwm4
// (which kept every capture above both windows, title bar click or not).
// Every window with a title bar carries the program's icon there.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QProcess>
#include <QRegularExpression>

#include <memory>

using namespace Journey;
using XTools::DesktopProgram;

namespace {

const QString settingsTitle = QStringLiteral("Pelloquin Settings");
const QString aboutTitle = QStringLiteral("About Pelloquin");
const QString quitTitle = QStringLiteral("Save Pelloquin before quitting?");

enum class Desk { openbox, picom, xfwm4 };

std::string deskName(const ::testing::TestParamInfo<Desk>& info)
{
    switch (info.param) {
    case Desk::openbox: return "Openbox";
    case Desk::picom: return "OpenboxWithPicom";
    case Desk::xfwm4: return "Xfwm4";
    }
    return "";
}

QString property(const QString& id, const char* name)
{
    return QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xprop"), {"-id", id, QString::fromLatin1(name)}));
}

// The window manager's frame around window `id`: left, right, top, bottom.
QList<int> frameExtents(const QString& id)
{
    QList<int> sides;
    for (const QString& side : property(id, "_NET_FRAME_EXTENTS").section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        sides << side.trimmed().toInt();
    return sides.size() == 4 ? sides : QList<int>{0, 0, 0, 0};
}

// Where the X server has the top of window `id` itself, below the title bar.
int clientTop(const QString& id)
{
    const QString info = QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xwininfo"), {"-id", id}));
    return QRegularExpression(QStringLiteral(R"(Absolute upper-left Y:\s*(-?\d+))")).match(info).captured(1).toInt();
}

// The icon the window offers its title bar, taskbars and switchers: xprop
// draws each size it comes in under a line "Icon (W x H):".
bool carriesAnIcon(const QString& id)
{
    static const QRegularExpression size(QStringLiteral(R"(Icon \((\d+) x (\d+)\))"));
    const QString icon = property(id, "_NET_WM_ICON");
    const auto match = size.match(icon);
    return icon.startsWith(QLatin1String("_NET_WM_ICON(CARDINAL)")) && match.hasMatch() && match.captured(1).toInt() >= 16 &&
           match.captured(2).toInt() >= 16;
}

class FloatingWindowsJourney : public JourneyTest, public ::testing::WithParamInterface<Desk> {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        if (GetParam() == Desk::xfwm4) {
            desk_ = std::make_unique<DesktopProgram>(QStringLiteral("xfwm4"), QStringList{"--replace", "--compositor=on", "--sm-client-disable"});
            ASSERT_TRUE(desk_->started()) << "xfwm4 is not installed";
        } else if (GetParam() == Desk::picom) {
            desk_ = std::make_unique<DesktopProgram>(QStringLiteral("picom"), QStringList{"--backend", "xrender", "--config", "/dev/null"});
            ASSERT_TRUE(desk_->started()) << "picom is not installed";
        }
        if (desk_) {
            ASSERT_TRUE(TestEnvironment::waitFor(XTools::compositorRunning, 20s)) << "no compositor started";
        }
    }

    // The one window of ours titled `title`.
    QString windowTitled(const QString& title) const
    {
        QString id;
        TestEnvironment::waitFor([&] {
            for (const Window& window : windowsOf(pid()))
                if (window.name == title)
                    id = window.id;
            return !id.isEmpty();
        });
        return id;
    }

    static bool stackedAbove(const QString& upper, const QString& lower)
    {
        const QStringList order = XTools::stackingOrder();
        return order.contains(upper) && order.contains(lower) && order.indexOf(upper) > order.indexOf(lower);
    }

    // The window titled `title` comes up above the capture `capture` over
    // `area`; once the user has pressed the capture (which takes the
    // keyboard and comes to the front) and clicks the window's title bar,
    // above it again.
    void expectAboveTheCapture(const QString& title, const QString& capture, const QRect& area)
    {
        SCOPED_TRACE(title.toStdString());
        const QString id = windowTitled(title);
        ASSERT_FALSE(id.isEmpty()) << "no window titled " << title.toStdString();
        screenshot(QStringLiteral("shown"));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return stackedAbove(id, capture); }))
            << "shown under the capture; stacking " << XTools::stackingOrder().join(' ').toStdString();
        const QRect frame = frameOf(id);
        ASSERT_TRUE(frame.intersects(area) && !frame.contains(area.center())) << "the journey's capture lies wrongly";

        ASSERT_TRUE(pressCapture(area)) << "the capture did not take the keyboard";
        screenshot(QStringLiteral("capture-pressed"));
        const int titleBar = frameExtents(id).at(2);
        ASSERT_GT(titleBar, 4) << "no title bar";
        const QPoint onTitle(frame.center().x(), clientTop(id) - titleBar / 2);
        ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(onTitle.x()), QString::number(onTitle.y())}));
        ASSERT_TRUE(xdotool({"click", "1"}));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return activeWindow() == id; })) << "the title bar click gave it no keyboard";
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return stackedAbove(id, capture); }))
            << "under the capture after a click on its title bar; stacking " << XTools::stackingOrder().join(' ').toStdString();
        screenshot(QStringLiteral("title-bar-clicked"));
    }

    // Every window of ours that the window manager gives a title bar shows
    // our icon in it; gives back how many there were.
    int expectOurIconOnEveryTitledWindow()
    {
        int titled = 0;
        for (const Window& window : windowsOf(pid())) {
            if (frameExtents(window.id).at(2) <= 4)
                continue;  // no title bar: captures, the size label, menus
            ++titled;
            EXPECT_TRUE(carriesAnIcon(window.id)) << "\"" << window.name.toStdString() << "\" has no icon of ours";
        }
        return titled;
    }

private:
    std::unique_ptr<DesktopProgram> desk_;
};

}  // namespace

// A capture lies over the lower part of where Settings and About open, clear
// of their title bars and with its middle free for the user to press.
TEST_P(FloatingWindowsJourney, SettingsAndAboutStayAboveTheCapturesAndEveryTitleBarShowsOurIcon)
{
    writePreferences(setUpDone());
    startReadyProgram();
    const QRect area(360, 640, 600, 400);
    ASSERT_TRUE(pin(area)) << "no capture pinned";
    const QString capture = captureOver(area);
    ASSERT_FALSE(capture.isEmpty());

    QProcess link;
    link.setProcessEnvironment(environment());
    link.setStandardOutputFile(QProcess::nullDevice());
    link.start(programBinary(), {QStringLiteral("pelloquin://open-settings")});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return link.state() == QProcess::NotRunning; }, 10s));
    ASSERT_NO_FATAL_FAILURE(expectAboveTheCapture(settingsTitle, capture, area));

    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(aboutTitle, &why)) << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(expectAboveTheCapture(aboutTitle, capture, area));

    // The Quit question, above the captures as before, with the others up.
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Quit Pelloquin"), &why)) << why.toStdString();
    const QString question = windowTitled(quitTitle);
    ASSERT_FALSE(question.isEmpty()) << "no question on Quit";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return stackedAbove(question, capture); })) << "the question is under the capture";
    screenshot(QStringLiteral("quit-question"));
    EXPECT_GE(expectOurIconOnEveryTitledWindow(), 3) << "Settings, About and the question all have title bars";
    ASSERT_TRUE(activateWindowNamed(quitTitle));
    pressKeys(QStringLiteral("Escape"));  // Cancel
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(quitTitle).isEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(Desks, FloatingWindowsJourney, ::testing::Values(Desk::openbox, Desk::picom, Desk::xfwm4), deskName);
