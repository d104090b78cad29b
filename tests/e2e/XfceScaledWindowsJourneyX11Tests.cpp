// A first start at 2x on a 1366x768 screen under xfwm4, in the frame theme
// Xfce uses at 2x, with xfce4-panel along the bottom, in every language the
// program speaks, driven from outside: each first-run window and each pane of Settings lies whole, title
// bar and borders as xfwm4 draws them included, inside the area the panel
// leaves free (the desktop's work area), not merely on the screen; so do the
// alert the Permissions pane answers with, About and its licences.
#include "Core/LanguageManager.h"
#include "support/JourneySupport.h"
#include "support/RealPanel.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Journey;

namespace {

// The texts the user reads in language `code`, as its table has them.
QJsonObject table(const QString& code)
{
    QFile file(TestEnvironment::sourceDir() + QStringLiteral("/resources/strings/") + code + QStringLiteral(".json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The window itself, on the screen.
QRect client(const QString& id)
{
    const QString info = QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
    const auto number = [&](const char* label) {
        const auto match = QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

// The window with its title bar and borders, as the window manager frames it.
QRect framed(const QString& id)
{
    QRect frame = client(id);
    const QList<int> sides = XTools::propertyNumbers(QString::fromUtf8(
        TestEnvironment::runProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})));
    if (sides.size() == 4)
        frame.adjust(-sides[0], -sides[2], sides[1], sides[3]);
    return frame;
}

class XfceScaledWindowsJourney : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        screen_ = std::make_unique<XTools::ScreenSize>(QSize(1366, 768));
        ASSERT_TRUE(screen_->ok()) << "the screen could not be made 1366x768";
        // The panel first: xfwm4 would start xfce's settings daemon with
        // the desktop's home folder, where the panel finds none of its own.
        panel_ = std::make_unique<RealPanel>(RealPanel::Host::xfcePanel);
        QString why;
        ASSERT_TRUE(panel_->start(&why)) << why.toStdString();
        // Xfce at 2x frames windows with its theme's double-size variant:
        // a title bar of 58 pixels and borders of 12.
        TestEnvironment::runProgram(QStringLiteral("xfconf-query"), {"-c", "xfwm4", "-p", "/general/theme", "-n", "-t", "string", "-s",
                                                                     "Default-xhdpi"});
        xfwm4_ = std::make_unique<XTools::DesktopProgram>(QStringLiteral("xfwm4"),
                                                           QStringList{"--replace", "--compositor=on", "--sm-client-disable"});
        ASSERT_TRUE(xfwm4_->started()) << "xfwm4 is not installed";
        ASSERT_TRUE(TestEnvironment::waitFor(XTools::compositorRunning, 20s)) << "xfwm4 did not start";
        // The panel's strut takes its strip off the work area.
        ASSERT_TRUE(TestEnvironment::waitFor([] { return XTools::workArea().isValid() && XTools::workArea().height() < 768; }, 20s))
            << "the panel left the work area whole";
    }

    std::optional<Window> ourWindow(const QString& title) const
    {
        for (const Window& window : windowsOf(pid()))
            if (window.name == title)
                return window;
        return std::nullopt;
    }

    // The window titled `title` has the keyboard, and its frame lies inside
    // the work area; gives back its frame.
    QRect expectInsideWorkArea(const QString& title)
    {
        const auto shown = [&] { return ourWindow(title) && activeWindow() == ourWindow(title)->id; };
        EXPECT_TRUE(TestEnvironment::waitFor(shown, 10s)) << "no window titled " << title.toStdString();
        const std::optional<Window> window = ourWindow(title);
        if (!window)
            return {};
        const QRect area = XTools::workArea();
        // xfwm4 frames a window a moment after it maps, and a window may
        // settle its size once laid out: judged once the frame holds still.
        QRect frame;
        TestEnvironment::waitFor([&] {
            const QRect now = framed(window->id);
            const bool still = now == frame;
            frame = now;
            return still;
        });
        EXPECT_TRUE(area.contains(frame)) << title.toStdString() << " at " << frame.x() << "," << frame.y() << " "
                                          << frame.width() << "x" << frame.height() << " leaves the work area " << area.x()
                                          << "," << area.y() << " " << area.width() << "x" << area.height();
        return frame;
    }

    std::unique_ptr<XTools::ScreenSize> screen_;
    std::unique_ptr<XTools::DesktopProgram> xfwm4_;
    std::unique_ptr<RealPanel> panel_;
};

}  // namespace

TEST_F(XfceScaledWindowsJourney, EveryWindowLiesInsideTheWorkAreaAtTwiceTheSizeInEveryLanguage)
{
    int starts = 0;
    for (const auto& language : LanguageManager::shared().availableLanguages()) {
        if (language.code == QLatin1String("system"))
            continue;
        const QString code = language.code;
        SCOPED_TRACE(code.toStdString());
        const QJsonObject texts = table(code);
        const auto text = [&](const char* key) { return texts.value(QLatin1String(key)).toString(); };
        writePreferences({{"AppLanguage", code}});  // a first start
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        startProgram({}, extra);
        ++starts;

        expectInsideWorkArea(text("welcome_to_app").arg(text("app_name")));
        screenshot(QStringLiteral("welcome-") + code);
        pressKeys(QStringLiteral("Return"));
        expectInsideWorkArea(text("onboarding_permissions_required"));
        screenshot(QStringLiteral("permissions-") + code);
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), starts)) << "set-up did not finish";

        // Settings, each pane in turn, chosen from its toolbar by keys.
        QProcess second;
        second.setProcessEnvironment(environment());
        second.setStandardOutputFile(QProcess::nullDevice());
        second.start(programBinary(), {QStringLiteral("pelloquin://open-settings")});
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return second.state() == QProcess::NotRunning; }, 10s));
        const QString settings = text("title_preferences");
        QRect last = expectInsideWorkArea(settings);
        screenshot(QStringLiteral("settings-0-") + code);
        for (int pane = 1; pane < 4; ++pane) {
            pressKeys(QStringLiteral("Tab"));
            pressKeys(QStringLiteral("space"));
            EXPECT_TRUE(TestEnvironment::waitFor([&] { return ourWindow(settings) && framed(ourWindow(settings)->id) != last; }))
                << "pane " << pane << " did not show";
            last = expectInsideWorkArea(settings);
            screenshot(QStringLiteral("settings-%1-").arg(pane) + code);
        }
        // The last pane's Open Settings answers with an alert of ours.
        pressKeys(QStringLiteral("Tab"));
        pressKeys(QStringLiteral("space"));
        const QString alert = text("alert_no_permission_needed_title");
        expectInsideWorkArea(alert);
        screenshot(QStringLiteral("alert-") + code);
        pressKeys(QStringLiteral("Return"));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return !ourWindow(alert); }, 10s)) << "Return left the alert open";
        // Settings goes with Escape and leaves the main window's menu bar free.
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return ourWindow(settings) && activeWindow() == ourWindow(settings)->id; }));
        pressKeys(QStringLiteral("Escape"));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return !ourWindow(settings); }, 10s)) << "Escape left Settings open";

        // About, the first item of the main window's application menu, and
        // the licences it shows at its first button.
        std::optional<Window> main;
        for (const Window& window : windowsOf(pid()))
            if (window.name == text("app_name") && (!main || window.frame.width() > main->frame.width()))
                main = window;
        ASSERT_TRUE(main.has_value()) << "no main window";
        // Arabic lays the menu bar and the menus out from the right.
        const bool fromRight = code == QLatin1String("ar");
        const auto across = [&](const QRect& area, int inset) { return QString::number(fromRight ? area.right() - inset : area.x() + inset); };
        const QList<Window> before = windowsOf(pid());
        const QRect mainArea = client(main->id);
        ASSERT_TRUE(xdotool({"mousemove", across(mainArea, 60), QString::number(mainArea.y() + 20), "click", "1"}));
        std::optional<Window> menu;
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            for (const Window& window : windowsOf(pid()))
                if (std::none_of(before.begin(), before.end(), [&](const Window& known) { return known.id == window.id; }))
                    menu = window;
            return menu.has_value();
        }, 10s)) << "the application menu did not open";
        const QRect menuArea = client(menu->id);
        ASSERT_TRUE(xdotool({"mousemove", across(menuArea, 120), QString::number(menuArea.y() + 20), "click", "1"}));
        expectInsideWorkArea(text("menu.about"));
        screenshot(QStringLiteral("about-") + code);
        pressKeys(QStringLiteral("space"));
        const QString licences = text("btn_licenses");
        expectInsideWorkArea(licences);
        screenshot(QStringLiteral("licences-") + code);
        pressKeys(QStringLiteral("Return"));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return !ourWindow(licences); }, 10s)) << "Return left the licences open";
        stopProgram();
    }
}
