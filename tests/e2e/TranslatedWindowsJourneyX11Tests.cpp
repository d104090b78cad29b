// A user who chose German in Settings, on a system that speaks English,
// driven from outside at 1x and 2x: the crash offer, the About window with
// its translation note, Check for Updates and the Permissions pane's buttons
// all speak German, every alert's title has room in its title bar, and no
// update check without an update key ends in an alert.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <QUrlQuery>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <utility>

using namespace Journey;

namespace {

// The German texts the journey expects, as the German table has them.
const QString crashOfferTitle = QStringLiteral("Pelloquin wurde unerwartet beendet");
const QString aboutTitle = QStringLiteral("Über Pelloquin");
const QString settingsTitle = QStringLiteral("Pelloquin-Einstellungen");
const QString noPermissionTitle = QStringLiteral("Keine Berechtigung nötig");
const QString unableToOpenTitle = QStringLiteral("Link kann nicht geöffnet werden");

class TranslatedWindowsJourney : public JourneyTest, public ::testing::WithParamInterface<int> {
protected:
    QString crashDir() const { return profilePath() + "/.local/state/MorrowFell/Pelloquin/Logs/Crashes"; }
    QString openedFile() const { return profilePath() + "/xdg-open.args"; }
    int scale() const { return GetParam(); }
    QString step(const QString& what) const { return what + QStringLiteral("-%1x").arg(scale()); }

    void SetUp() override
    {
        JourneyTest::SetUp();
        installFakeProgram("xdg-open", QStringLiteral("printf '%s\\n' \"$@\" >> '%1'").arg(openedFile()));
        QJsonObject preferences = setUpDone();
        preferences.insert("AppLanguage", "de");
        writePreferences(preferences);
    }

    // What the last start left behind: a crash marker and its record.
    void leaveACrashBehind()
    {
        ASSERT_TRUE(QDir().mkpath(crashDir()));
        QFile::setPermissions(crashDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const auto& [name, content] : {std::pair{".crash_marker", "crash_occurred"}, std::pair{"crash_100.txt", "CRASH"}}) {
            QFile file(crashDir() + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
    }

    QStringList opened() const
    {
        QFile file(openedFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    bool openedWith(const QString& start) const
    {
        return !opened().filter(QRegularExpression("^" + QRegularExpression::escape(start))).isEmpty();
    }

    // The program's window titled `title`. Found among the program's windows
    // by its name as the window manager has it: xdotool's own name search
    // reads its pattern outside UTF-8 and never matches "Über".
    std::optional<Window> ourWindow(const QString& title) const
    {
        for (const Window& window : windowsOf(pid()))
            if (window.name == title)
                return window;
        return std::nullopt;
    }
    bool waitForOurWindow(const QString& title) const
    {
        return TestEnvironment::waitFor([&] { return ourWindow(title).has_value(); }, 10s);
    }
    bool waitForOurWindowGone(const QString& title) const
    {
        return TestEnvironment::waitFor([&] { return !ourWindow(title).has_value(); }, 10s);
    }
    bool activateOurWindow(const QString& title) const
    {
        const std::optional<Window> window = ourWindow(title);
        return window && xdotool({"windowactivate", "--sync", window->id});
    }

    // The window titled `title` is there and wide enough for the window
    // manager to write its title whole: the title in bold, in the program's
    // font at this scale, beside the bar's icon and buttons.
    void expectWholeTitle(const QString& title)
    {
        ASSERT_TRUE(waitForOurWindow(title)) << "no window titled " << title.toStdString();
        const std::optional<Window> shown = ourWindow(title);
        ASSERT_TRUE(shown.has_value());
        QFont bold = QGuiApplication::font();
        bold.setBold(true);
        const int needed = (QFontMetrics(bold).horizontalAdvance(title) + 100) * scale();
        EXPECT_GE(shown->frame.width(), needed) << title.toStdString();
    }

    void press(const QStringList& keys)
    {
        for (const QString& key : keys)
            ASSERT_TRUE(pressKeys(key)) << key.toStdString();
    }

    void openSettingsByLink()
    {
        QProcess second;
        second.setProcessEnvironment(environment());
        second.setStandardOutputFile(QProcess::nullDevice());
        second.start(programBinary(), {"pelloquin://open-settings"});
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return second.state() == QProcess::NotRunning; }, 10s));
    }
};

}  // namespace

TEST_P(TranslatedWindowsJourney, EveryWindowAndAlertSpeaksTheChosenLanguage)
{
    leaveACrashBehind();
    QProcessEnvironment extra;
    extra.insert("QT_SCALE_FACTOR", QString::number(scale()));
    extra.insert("LANG", "en_US.UTF-8");
    extra.insert("LANGUAGE", "en_US");
    startProgram({}, extra);

    // The crash offer, its title whole; "Nicht senden" is the way out.
    expectWholeTitle(crashOfferTitle);
    screenshot(step("crash-offer"));
    ASSERT_TRUE(activateOurWindow(crashOfferTitle));
    press({"Escape"});
    ASSERT_TRUE(waitForOurWindowGone(crashOfferTitle));
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"))) << "set-up did not finish";

    // The About window, in German with the note on the translation.
    QString why;
    ASSERT_TRUE(chooseFromTrayMenu({"Up", "Up"}, &why)) << why.toStdString();
    ASSERT_TRUE(waitForOurWindow(aboutTitle)) << "no About window";
    screenshot(step("about"));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(ourWindow(aboutTitle)->frame))
        << "the About window leaves the screen";

    // Licenses has the focus; Check for Updates is next: without an update
    // key it opens the help's section on updates (through a page of ours
    // that forwards there, as xdg-open drops the section), and shows no alert.
    ASSERT_TRUE(activateOurWindow(aboutTitle));
    press({"Tab", "space"});
    const auto leadsToUpdates = [&] {
        if (!openedWith("file://"))
            return false;
        QFile page(QUrl(opened().last()).toLocalFile());
        return page.open(QIODevice::ReadOnly) && page.readAll().contains("help.html#updates\"");
    };
    ASSERT_TRUE(TestEnvironment::waitFor(leadsToUpdates, 10s)) << "opened: " << opened().join(", ").toStdString();
    EXPECT_FALSE(ourWindow(unableToOpenTitle).has_value());
    EXPECT_FALSE(ourWindow(QStringLiteral("Unable to Open Link")).has_value());

    // The last button reports a translation error: a mail in German.
    ASSERT_TRUE(activateOurWindow(aboutTitle));
    press({"Tab", "Tab", "Tab", "Tab", "space"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return openedWith("mailto:"); }, 10s))
        << "no translation note, or its button did nothing; opened: " << opened().join(", ").toStdString();
    const QUrl mail(opened().filter(QRegularExpression("^mailto:")).first());
    EXPECT_EQ(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("Übersetzungsfehler in Pelloquin"));

    // The Permissions pane's Open Settings says, in German, that this
    // desktop needs no permission.
    openSettingsByLink();
    ASSERT_TRUE(waitForOurWindow(settingsTitle));
    ASSERT_TRUE(activateOurWindow(settingsTitle));
    press({"Tab", "space", "Tab", "space", "Tab", "space"});
    press({"Tab", "space"});
    expectWholeTitle(noPermissionTitle);
    screenshot(step("permissions-alert"));
    ASSERT_TRUE(activateOurWindow(noPermissionTitle));
    press({"Return"});
    ASSERT_TRUE(waitForOurWindowGone(noPermissionTitle));
    screenshot(step("permissions"));
}

// A first start in German: the welcome and permission windows fit the
// screen, and Return presses their primary buttons.
TEST_P(TranslatedWindowsJourney, TheFirstRunWindowsFitTheScreen)
{
    writePreferences({{"AppLanguage", "de"}});
    QProcessEnvironment extra;
    extra.insert("QT_SCALE_FACTOR", QString::number(scale()));
    startProgram({}, extra);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QString& title : {QStringLiteral("Willkommen bei Pelloquin"), QStringLiteral("Berechtigungen erforderlich")}) {
        ASSERT_TRUE(waitForOurWindow(title)) << "no window titled " << title.toStdString();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return ourWindow(title) && activeWindow() == ourWindow(title)->id; }));
        const std::optional<Window> shown = ourWindow(title);
        ASSERT_TRUE(shown.has_value());
        EXPECT_TRUE(screen.contains(shown->frame)) << title.toStdString() << " leaves the screen";
        screenshot(step(title.section(' ', 0, 0).toLower()));
        pressKeys(QStringLiteral("Return"));
    }
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully")));
}

// The main window's menus from the keyboard in Hindi and in Arabic: Alt and
// the English letter in brackets after a Hindi title opens its menu (an
// underline inside the word split its letter groups and left no key to
// press), and the Arabic application menu reads the Settings key as "Ctrl+,",
// not ",+Ctrl".
TEST_P(TranslatedWindowsJourney, MenusOpenAndReadWholeInHindiAndArabic)
{
    for (const QString code : {QStringLiteral("hi"), QStringLiteral("ar")}) {
        QJsonObject preferences = setUpDone();
        preferences.insert("AppLanguage", code);
        writePreferences(preferences);
        QProcessEnvironment extra;
        extra.insert("QT_SCALE_FACTOR", QString::number(scale()));
        startProgram({}, extra);
        ASSERT_TRUE(waitForOurWindow(QStringLiteral("Pelloquin"))) << code.toStdString() << ": no main window";
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            return activateOurWindow(QStringLiteral("Pelloquin")) && activeWindow() == ourWindow(QStringLiteral("Pelloquin"))->id;
        }));
        const QList<Window> before = windowsOf(pid());
        std::optional<Window> menu;
        const auto menuShown = [&] {
            for (const Window& window : windowsOf(pid()))
                if (std::none_of(before.begin(), before.end(), [&](const Window& known) { return known.id == window.id; })) {
                    menu = window;
                    return true;
                }
            return false;
        };
        // Hindi: the File menu by its bracketed letter; Arabic: the
        // application menu, whose Latin name keeps its underlined letter.
        press({code == "hi" ? QStringLiteral("alt+f") : QStringLiteral("alt+p")});
        ASSERT_TRUE(TestEnvironment::waitFor(menuShown, 10s)) << code.toStdString() << ": no menu opened";
        screenshot(step(code + QStringLiteral("-menu")));
        if (code == "ar") {
            // Text recognition reads the l of Ctrl as i or 1 at times.
            static const QRegularExpression settingsKey(QStringLiteral("Ctr[l1iI]\\+,"));
            QString read;
            EXPECT_TRUE(TestEnvironment::waitFor([&] { return (read = textOnScreen(menu->frame)).contains(settingsKey); }, 30s))
                << "the Settings key is not read as Ctrl+, in:\n" << read.toStdString();
        }
        press({"Escape"});
        stopProgram();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, TranslatedWindowsJourney, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return QStringLiteral("x%1").arg(info.param).toStdString(); });
