// The settings window in the running program, driven only from outside: it
// opens from the tray menu and from a link, its controls are worked with the
// keyboard and the real folder chooser, and what it changes shows in the next
// capture, in the autostart folder and, after a restart, in a German program.
#include "Platform/TesseractTextRecognizer.h"
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QtConcurrent>

#include <csignal>
#include <functional>
#include <optional>

using namespace Journey;

namespace {

const QString englishTitle = QStringLiteral("Pelloquin Settings");
const QString germanTitle = QStringLiteral("Pelloquin-Einstellungen");

class SettingsJourney : public JourneyTest {
protected:
    void TearDown() override
    {
        // A restarted instance is no child of ours: end it by its own id.
        if (restartedPid_ > 0) {
            ::kill(pid_t(restartedPid_), SIGTERM);
            TestEnvironment::waitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(restartedPid_)); }, 5s);
            ::kill(pid_t(restartedPid_), SIGKILL);
        }
        JourneyTest::TearDown();
    }

    // Keys in xdotool's notation, one after another.
    void press(const QStringList& keys)
    {
        for (const QString& key : keys)
            ASSERT_TRUE(pressKeys(key)) << key.toStdString();
    }
    void pressTimes(const QString& key, int times)
    {
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(pressKeys(key));
    }

    // Settings from the tray menu: its third item from the bottom.
    void openSettingsFromTrayMenu(qint64 pid)
    {
        ASSERT_FALSE(openTrayMenu(pid).isEmpty()) << "the tray menu did not open";
        screenshot(QStringLiteral("tray-menu"));
        press({"Up", "Up", "Up", "Return"});
    }

    // A second start handed the link, as a desktop's link handler does.
    void openSettingsByLink()
    {
        QProcess second;
        second.setProcessEnvironment(environment());
        second.setStandardOutputFile(QProcess::nullDevice());
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(programBinary(), {"pelloquin://open-settings"});
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return second.state() == QProcess::NotRunning; }, 10s));
        EXPECT_EQ(second.exitCode(), 0);
    }

    // The window shown and holding the keyboard, on its toolbar.
    void waitForSettings(const QString& title = englishTitle)
    {
        ASSERT_TRUE(waitForWindowNamed(title)) << "no window titled " << title.toStdString();
        ASSERT_TRUE(activateWindowNamed(title));
    }

    // From the toolbar, each pane in turn (Tab to its button, Space), with a
    // screenshot of each; back on General at the end, its button focused.
    void visitEveryPane(const QString& scale)
    {
        screenshot(QStringLiteral("general-") + scale);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const auto frame = [] {
            const QList<Window> shown = windowsNamed(englishTitle);
            return shown.isEmpty() ? QRect() : shown.first().frame;
        };
        // Each pane has a height of its own: the window's change says it is shown.
        for (const char* pane : {"appearance", "tools", "permissions"}) {
            const QRect before = frame();
            press({"Tab", "space"});
            EXPECT_TRUE(TestEnvironment::waitFor([&] { return frame().height() != before.height(); }))
                << "the window did not fit itself to the " << pane << " pane";
            screenshot(QString::fromLatin1(pane) + QLatin1Char('-') + scale);
            EXPECT_TRUE(screen.contains(frame())) << pane << " pane does not fit on the screen";
        }
        press({"shift+Tab", "shift+Tab", "shift+Tab", "space"});
    }

    QString folderInProfile(const QString& name) const
    {
        const QString path = profilePath() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    QJsonObject storedPreferences() const
    {
        QFile file(profilePath() + QStringLiteral("/.config/MorrowFell/Pelloquin/preferences.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    qint64 restartedPid_ = 0;
};

// What the recognizer reads in a part of the screen.
QString textOnScreen(const QRect& area)
{
    const QImage shot = grabScreen().copy(area);
    QFuture<TextRecognitionResult> reading = QtConcurrent::run([shot] { return TesseractTextRecognizer().recognize(shot); });
    TestEnvironment::waitFor([&] { return reading.isFinished(); }, 30s);
    QString text;
    for (const RecognizedLine& line : reading.result().lines)
        text += line.text + QLatin1Char('\n');
    return text;
}

TEST_F(SettingsJourney, ChangedSettingsShapeTheNextCapture)
{
    QJsonObject preferences = setUpDone();
    preferences.insert("ShowInDock", false);
    writePreferences(preferences);
    const QImage pattern = TestEnvironment::patternImage(400, 300, 3);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    // From the tray menu, then closed; and again from a link.
    openSettingsFromTrayMenu(pid());
    waitForSettings();
    visitEveryPane(QStringLiteral("1x"));
    press({"Escape"});
    ASSERT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(englishTitle).isEmpty(); })) << "Escape did not close";
    openSettingsByLink();
    ASSERT_TRUE(waitForLog(QStringLiteral("Settings window opened from a link")));
    waitForSettings();

    // General: auto-save on, a folder of the user's through the chooser, JPG.
    const QString folder = folderInProfile(QStringLiteral("My Captures"));
    pressTimes(QStringLiteral("Tab"), 6);
    press({"space", "Tab", "space"});
    const QString chooserTitle = QStringLiteral("Choose Auto-Save Folder");
    ASSERT_TRUE(waitForWindowNamed(chooserTitle)) << "the folder chooser did not open";
    ASSERT_TRUE(waitForActiveWindowNamed(chooserTitle)) << "the folder chooser did not get the keyboard";
    screenshot(QStringLiteral("folder-chooser"));
    ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", folder}));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Auto-save folder changed to: ") + folder, 1, 10s))
        << "the chosen folder was not taken";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(chooserTitle).isEmpty(); }));
    // The settings window has the keyboard back by itself: Return accepted
    // the chooser while its path-completion list may still have been open.
    ASSERT_TRUE(waitForActiveWindowNamed(englishTitle));
    press({"Tab", "Down"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return storedPreferences().value("AutoSaveFormat").toString() == QLatin1String("jpg"); }))
        << "JPG was not chosen";
    screenshot(QStringLiteral("general-changed"));

    // Appearance: default opacity one half (Home is 20 %, each page 10 % more).
    pressTimes(QStringLiteral("shift+Tab"), 7);
    press({"space", "Tab", "Tab", "Tab", "Home", "Prior", "Prior", "Prior"});
    QJsonObject stored;
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return (stored = storedPreferences()).value("DefaultOpacity").toDouble() == 0.5; }))
        << "opacity stored: " << stored.value("DefaultOpacity").toDouble();
    screenshot(QStringLiteral("appearance-changed"));
    EXPECT_EQ(stored.value("AutoSaveEnabled").toBool(), true);
    EXPECT_EQ(stored.value("AutoSaveFormat").toString(), QStringLiteral("jpg"));
    EXPECT_EQ(stored.value("AutoSavePath").toString(), folder);
    press({"Escape"});
    ASSERT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(englishTitle).isEmpty(); }));

    // The next capture is saved there as a JPEG and pinned half transparent.
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(330, 270, 220, 170);
    ASSERT_TRUE(dragAndPin(area));
    screenshot(QStringLiteral("pinned"));
    QStringList saved;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        return !(saved = QDir(folder).entryList({"Pelloquin *.jpg"}, QDir::Files)).isEmpty();
    }, 10s)) << "nothing auto-saved in " << folder.toStdString();
    QImageReader reader(QDir(folder).filePath(saved.first()));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), area.size());

    const QString capture = windowCovering(area);
    ASSERT_FALSE(capture.isEmpty());
    const QString opacity = QString::fromUtf8(TestEnvironment::runProgram("xprop", {"-id", capture, "_NET_WM_WINDOW_OPACITY"}));
    const qint64 level = opacity.section(QLatin1Char('='), 1).trimmed().toLongLong();
    // Qt keeps a window's opacity in 256 steps.
    EXPECT_NEAR(double(level) / 0xffffffffu, 0.5, 1.0 / 255) << opacity.toStdString();
}

// The window manager's state of window `id`: iconic once minimised.
bool iconic(const QString& id)
{
    return QString::fromUtf8(TestEnvironment::runProgram("xprop", {"-id", id, "WM_STATE"})).contains(QLatin1String("Iconic"));
}

// Minimised from its title bar (the window manager's own request), Settings
// comes back shown, no longer minimised and holding the keyboard from every
// road that opens it: the tray menu, the main menu and a link.
TEST_F(SettingsJourney, AMinimisedSettingsWindowComesBackFromEveryRoad)
{
    QJsonObject preferences = setUpDone();
    preferences.insert("ShowInDock", true);
    writePreferences(preferences);
    startReadyProgram();
    openSettingsByLink();
    waitForSettings();
    const QString id = windowsNamed(englishTitle).value(0).id;
    ASSERT_FALSE(id.isEmpty());

    const std::pair<const char*, std::function<void()>> roads[] = {
        {"tray menu", [&] { openSettingsFromTrayMenu(pid()); }},
        {"main menu",
         [&] {
             // The application menu, the main window's first: About, the
             // hotkeys' switch, then Settings. The tray icon bears the
             // program's name too; the main window is the wider.
             std::optional<Window> main;
             for (const Window& window : windowsOf(pid()))
                 if (window.name == QLatin1String("Pelloquin") && (!main || window.frame.width() > main->frame.width()))
                     main = window;
             ASSERT_TRUE(main.has_value()) << "no main window";
             const QList<Window> before = windowsOf(pid());
             ASSERT_TRUE(xdotool({"mousemove", "--window", main->id, "20", "12", "click", "1"}));
             ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsOf(pid()).size() > before.size(); })) << "the menu did not open";
             press({"Down", "Down", "Down", "Return"});
         }},
        {"link", [&] { openSettingsByLink(); }},
    };
    for (const auto& [road, open] : roads) {
        SCOPED_TRACE(road);
        ASSERT_TRUE(xdotool({"windowminimize", "--sync", id}));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return iconic(id); })) << "the window manager did not minimise it";
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(englishTitle).isEmpty(); }));
        open();
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return !windowsNamed(englishTitle).isEmpty() && !iconic(id); }))
            << "Settings stayed minimised";
        EXPECT_TRUE(waitForActiveWindowNamed(englishTitle)) << "Settings did not get the keyboard";
        screenshot(QStringLiteral("unminimised-from-") + QString::fromLatin1(road).replace(' ', '-'));
    }
}

TEST_F(SettingsJourney, LaunchAtLoginAndEveryPaneAtDoubleScale)
{
    QJsonObject preferences = setUpDone();
    preferences.insert("ShowInDock", false);
    writePreferences(preferences);
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    startReadyProgram({}, scaled);
    openSettingsByLink();
    waitForSettings();
    visitEveryPane(QStringLiteral("2x"));

    const QString entry = profilePath() + QStringLiteral("/.config/autostart/pelloquin.desktop");
    pressTimes(QStringLiteral("Tab"), 5);
    press({"space"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return QFileInfo::exists(entry); })) << "no autostart entry";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + QFileInfo(programBinary()).canonicalFilePath() + QLatin1Char('"')))
        << text.toStdString();
    EXPECT_TRUE(waitForLog(QStringLiteral("Launch at Login: Registered")));
    screenshot(QStringLiteral("launch-at-login"));
    press({"space"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !QFileInfo::exists(entry); })) << "the entry stayed";
    EXPECT_TRUE(waitForLog(QStringLiteral("Launch at Login: Unregistered")));
}

TEST_F(SettingsJourney, GermanRelabelsAtOnceAndTheRestartedProgramIsGerman)
{
    QJsonObject preferences = setUpDone();
    preferences.insert("ShowInDock", false);
    writePreferences(preferences);
    startReadyProgram();
    const qint64 first = pid();
    openSettingsByLink();
    waitForSettings();

    // The language pop-up: System Default, Arabic, Chinese, English, French, German.
    pressTimes(QStringLiteral("Tab"), 4);
    const qsizetype windowsBefore = windowsOf(pid()).size();
    press({"space"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsOf(pid()).size() > windowsBefore; })) << "the list did not open";
    pressTimes(QStringLiteral("Down"), 5);
    press({"Return"});
    ASSERT_TRUE(waitForWindowNamed(germanTitle)) << "the window was not relabelled";
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Neustart erforderlich"))) << "no restart question in German";
    screenshot(QStringLiteral("restart-question"));
    ASSERT_TRUE(activateWindowNamed(QStringLiteral("Neustart erforderlich")));
    press({"Return"});  // Jetzt neu starten

    ASSERT_TRUE(waitForLog(QStringLiteral("Restarting: started a new instance (pid ")));
    const QString line = logText().section(QStringLiteral("Restarting: started a new instance (pid "), 1).section(')', 0, 0);
    restartedPid_ = line.toLongLong();
    ASSERT_GT(restartedPid_, 0);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 10s))
        << "the first instance did not quit";
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), 2, 30s)) << "the new instance did not come up";
    EXPECT_NE(restartedPid_, first);

    // The new instance's tray menu and settings window are German.
    const QRect menu = openTrayMenu(restartedPid_);
    ASSERT_FALSE(menu.isEmpty()) << "no tray menu of the new instance";
    screenshot(QStringLiteral("german-tray-menu"));
    const QString menuText = textOnScreen(menu);
    EXPECT_TRUE(menuText.contains(QStringLiteral("Einstellungen")) || menuText.contains(QStringLiteral("beenden")) ||
                menuText.contains(QStringLiteral("Aufnahme")))
        << menuText.toStdString();
    EXPECT_FALSE(menuText.contains(QStringLiteral("Settings")) || menuText.contains(QStringLiteral("Quit")))
        << menuText.toStdString();
    press({"Escape"});
    openSettingsByLink();
    EXPECT_TRUE(waitForWindowNamed(germanTitle));
    screenshot(QStringLiteral("german-settings"));
}

}  // namespace
