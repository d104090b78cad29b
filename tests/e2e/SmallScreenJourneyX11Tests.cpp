// A first start on a 1366x768 screen, at 1x and at 2x (683x384 points), in
// languages of each script the program speaks, driven from outside: each
// first-run window and each pane of Settings lies whole on the screen, title
// bar included; the permissions window shows its second card, the optional
// one, without scrolling; Return passes each first-run window.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>

#include <optional>

using namespace Journey;

namespace {

// The texts the user reads in language `code`, as its table has them.
class Texts {
public:
    explicit Texts(const QString& code)
    {
        QFile file(TestEnvironment::sourceDir() + QStringLiteral("/resources/strings/") + code + QStringLiteral(".json"));
        if (file.open(QIODevice::ReadOnly))
            table_ = QJsonDocument::fromJson(file.readAll()).object();
    }
    QString operator()(const char* key) const { return table_.value(QLatin1String(key)).toString(); }
    QString welcomeTitle() const { return (*this)("welcome_to_app").arg((*this)("app_name")); }

private:
    QJsonObject table_;
};

// The window with its title bar and borders, as the window manager frames it.
QRect framed(const Window& window)
{
    const QString info = QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id}));
    const auto number = [&](const char* label) {
        const auto match = QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    };
    QRect frame(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
    const QString extents = QString::fromUtf8(
        TestEnvironment::runProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), window.id, QStringLiteral("_NET_FRAME_EXTENTS")}));
    const QStringList sides = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (sides.size() == 4)
        frame.adjust(-sides[0].trimmed().toInt(), -sides[2].trimmed().toInt(), sides[1].trimmed().toInt(), sides[3].trimmed().toInt());
    return frame;
}

class SmallScreenJourney : public JourneyTest, public ::testing::WithParamInterface<int> {
protected:
    int scale() const { return GetParam(); }

    std::optional<Window> ourWindow(const QString& title) const
    {
        for (const Window& window : windowsOf(pid()))
            if (window.name == title)
                return window;
        return std::nullopt;
    }

    // The window titled `title` has the keyboard and lies whole on the
    // screen with its frame; gives back where it is.
    QRect expectWholeOnScreen(const QString& title, bool active = true)
    {
        const auto shown = [&] { return ourWindow(title) && (!active || activeWindow() == ourWindow(title)->id); };
        EXPECT_TRUE(TestEnvironment::waitFor(shown, 10s)) << "no window titled " << title.toStdString();
        const std::optional<Window> window = ourWindow(title);
        if (!window)
            return {};
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = framed(*window);
        EXPECT_TRUE(screen.contains(frame)) << title.toStdString() << " at " << frame.x() << "," << frame.y() << " "
                                            << frame.width() << "x" << frame.height() << " leaves the screen";
        return frame;
    }
};

}  // namespace

TEST_P(SmallScreenJourney, FirstRunWindowsAndSettingsLieWholeOnTheScreen)
{
    XTools::ScreenSize small(QSize(1366, 768));
    ASSERT_TRUE(small.ok()) << "the screen could not be made 1366x768";
    int starts = 0;
    for (const QString& code : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ja"), QStringLiteral("hi"),
                                QStringLiteral("ar")}) {
        SCOPED_TRACE(code.toStdString() + QStringLiteral(" at %1x").arg(scale()).toStdString());
        const Texts texts(code);
        const QString step = code + QStringLiteral("-%1x").arg(scale());
        writePreferences({{"AppLanguage", code}});  // a first start
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale()));
        startProgram({}, extra);
        ++starts;

        expectWholeOnScreen(texts.welcomeTitle());
        screenshot(QStringLiteral("welcome-") + step);
        pressKeys(QStringLiteral("Return"));
        const QRect onboarding = expectWholeOnScreen(texts("onboarding_permissions_required"));
        screenshot(QStringLiteral("permissions-") + step);
        // Recognition reads Latin letters here: the optional card's title
        // shows, so it is not scrolled out of sight.
        if (code == QLatin1String("en") || code == QLatin1String("de")) {
            EXPECT_TRUE(TestEnvironment::waitFor([&] { return !findTextOnScreen(onboarding, texts("onboarding_accessibility")).isEmpty(); },
                                                 20s))
                << "the second card does not show: " << textOnScreen(onboarding).toStdString();
        }
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), starts)) << "set-up did not finish";

        // Settings, each pane in turn, chosen from its toolbar by keys.
        QProcess second;
        second.setProcessEnvironment(environment());
        second.setStandardOutputFile(QProcess::nullDevice());
        second.start(programBinary(), {QStringLiteral("pelloquin://open-settings")});
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return second.state() == QProcess::NotRunning; }, 10s));
        const QString settings = texts("title_preferences");
        QRect last = expectWholeOnScreen(settings);
        screenshot(QStringLiteral("settings-0-") + step);
        for (int pane = 1; pane < 4; ++pane) {
            pressKeys(QStringLiteral("Tab"));
            pressKeys(QStringLiteral("space"));
            // Each pane has a height of its own: the window takes it once the
            // pane shows.
            EXPECT_TRUE(TestEnvironment::waitFor([&] { return ourWindow(settings) && framed(*ourWindow(settings)) != last; }))
                << "pane " << pane << " did not show";
            last = expectWholeOnScreen(settings);
            screenshot(QStringLiteral("settings-%1-").arg(pane) + step);
        }
        stopProgram();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SmallScreenJourney, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return QStringLiteral("x%1").arg(info.param).toStdString(); });

namespace {

class NarrowScreenJourney : public JourneyTest {};

}  // namespace

// A screen of 1280 pixels at 2x is 640 points wide: no wider than the
// widest a message box runs its text, so the box must keep to the room the
// screen leaves, not to that width. The licences, far too long for the
// screen, show in a box that lies whole on it, frame and title bar included.
TEST_F(NarrowScreenJourney, AMessageBoxTooLargeForTheScreenLiesWholeOnIt)
{
    XTools::ScreenSize narrow(QSize(1280, 800));
    ASSERT_TRUE(narrow.ok()) << "the screen could not be made 1280x800";
    writePreferences(setUpDone());
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    startReadyProgram({}, extra);
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("About Pelloquin"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("About Pelloquin"))) << "no About window";
    // Licenses has the focus.
    activateWindowNamed(QStringLiteral("About Pelloquin"));
    pressKeys(QStringLiteral("space"));
    const QString licences = QStringLiteral("Licenses");
    ASSERT_TRUE(waitForWindowNamed(licences)) << "no licences";
    // The window manager frames a window a moment after it maps: judged
    // once the frame holds still.
    QRect frame;
    TestEnvironment::waitFor([&] {
        const QList<Window> shown = windowsNamed(licences);
        const QRect now = shown.isEmpty() ? QRect() : framed(shown.first());
        const bool still = !now.isEmpty() && now == frame;
        frame = now;
        return still;
    });
    screenshot(QStringLiteral("licences"));
    const QRect screen(0, 0, 1280, 800);
    EXPECT_TRUE(screen.contains(frame)) << "the licences at " << frame.x() << "," << frame.y() << " " << frame.width()
                                        << "x" << frame.height() << " leave the screen";
}
