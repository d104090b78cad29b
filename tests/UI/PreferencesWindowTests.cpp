// The settings window offscreen: what each pane shows for stored preferences,
// what a click writes, relabelling, the fit of every text in every language,
// and the two changes that reach the application (Dock switch, restart).
#include "UI/PreferencesWindowController.h"

#include "Core/AppNotifications.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "support/FakePermissionSource.h"
#include "Platform/LoginItem.h"
#include "Platform/PreferencesStore.h"
#include "support/FakeScreenRoom.h"
#include "support/ScriptedAlert.h"
#include "Platform/XdgPaths.h"
#include "UI/AppearancePreferencesViewController.h"
#include "UI/ContextMenuSettings.h"
#include "UI/GeneralPreferencesViewController.h"
#include "UI/PathControl.h"
#include "UI/PermissionsPreferencesViewController.h"
#include "UI/PreferencesWindowDelegate.h"
#include "UI/ToolsPreferencesViewController.h"
#include "UI/WindowPlacement.h"
#include "support/TestEnvironment.h"
#include "support/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Drives the settings window through its controls and checks where each choice lands: in the
// controls, in the preferences file on disk, in the login entry, or with a delegate that records
// what reaches the application. The fixture clears every stored preference, open() builds and
// shows a new window, and the test then clicks, picks or types. Settings, language, login entry
// and pretended screen are shared state that outlives a window. A value meant to be there when the
// window opens must therefore be stored before open(), and the fixture puts shared state back
// after each test.
class RecordingPreferencesDelegate : public PreferencesWindowDelegate {
public:
    // Keeps the values in order, so one comparison checks both how often the switch was reported
    // and with what.
    QList<bool> dockToggles;
    // A count rather than a flag, so that one choice asking for two restarts would show as 2.
    int restarts = 0;
    void preferencesDidToggleShowInDock(bool showInDock) override { dockToggles << showInDock; }
    void preferencesDidRequestRestart() override { ++restarts; }
};

// What the preferences file holds under `key` (registered defaults aside).
QVariant persisted(const QString& key)
{
    // Reads and parses the file anew on each call, so a value counts as stored once it has reached
    // the disk.
    QFile file(PreferencesStore::shared().filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing key, like a file that cannot be opened or parsed, gives an invalid QVariant. Two
    // invalid ones compare equal, so keys that were not stored before or after a click pass as
    // unchanged.
    return QJsonDocument::fromJson(file.readAll()).object().value(key).toVariant();
}

QString logText()
{
    // Waits first, because a line still on its way to the file would be missing from the text read
    // below.
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    // A log that cannot be opened reads as empty, so a contains() check on it fails instead of
    // passing by accident.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// GoogleTest builds a new fixture object for each test, so the delegate starts with nothing
// recorded and there is no window until open() is called.
class PreferencesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes the keys instead of writing defaults over them: reads then fall back to the
        // registered defaults, while persisted() still finds nothing in the file.
        for (AppPreferenceKey key : allAppPreferenceKeys())
            AppSettings::shared().removeObject(key);
        // The tests that expect English texts right after this count on "system" resolving to
        // English where they run.
        LanguageManager::shared().setLanguage(QStringLiteral("system"));
        // An entry left behind would make the launch box open checked. Removing a file that is not
        // there merely returns false.
        QFile::remove(LoginItem::shared().entryPath());
    }
    void TearDown() override
    {
        // The window goes first, so that putting the language back does not relabel panes about to
        // be destroyed.
        window.reset();
        // Ends the pretended screen, or later tests would be laid out for the last size that was
        // set.
        FakeScreenRoom::set(std::nullopt);
        LanguageManager::shared().setLanguage(QStringLiteral("system"));
        QFile::remove(LoginItem::shared().entryPath());
        // Clears the plain file that the launch test puts in the folder's place. QFile::remove
        // does not delete a directory, so a real autostart folder stays.
        QFile::remove(XdgPaths::configHome() + QStringLiteral("/autostart"));
    }

    // The new window is built before the assignment destroys the old one, so for a moment both
    // exist. A test that needs the old one gone first resets `window` itself. References taken
    // from the old window's panes dangle after this call.
    PreferencesWindowController& open()
    {
        window = std::make_unique<PreferencesWindowController>(&delegate);
        window->showWindow();
        return *window;
    }
    GeneralPreferencesViewController& general() { return *window->generalPane(); }
    AppearancePreferencesViewController& appearance() { return *window->appearancePane(); }
    ToolsPreferencesViewController& tools() { return *window->toolsPane(); }
    // The Tools pane's switch that writes `key`.
    QCheckBox* instrument(const char* key) { return tools().findChild<QCheckBox*>(QLatin1String(key)); }
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }
    static QVariant stored(AppPreferenceKey key) { return persisted(toString(key)); }

    // Declared before `window`, because members are destroyed in reverse order and the window
    // holds a pointer to the delegate.
    RecordingPreferencesDelegate delegate;
    std::unique_ptr<PreferencesWindowController> window;
};

TEST_F(PreferencesWindowTest, AFreshStoreShowsTheRegisteredDefaults)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pelloquin Settings"));
    EXPECT_EQ(window->selectedPane(), PreferencesWindowController::general);
    EXPECT_EQ(general().languagePopup()->currentData().toString(), QStringLiteral("system"));
    EXPECT_FALSE(general().launchCheckbox()->isChecked());
    EXPECT_FALSE(general().autoSaveCheckbox()->isChecked());
    EXPECT_FALSE(general().freezeScreenCheckbox()->isChecked());
    EXPECT_TRUE(general().soundsCheckbox()->isChecked());
    EXPECT_FALSE(general().autoCopyCheckbox()->isChecked());
    EXPECT_TRUE(general().showDockCheckbox()->isChecked());
    EXPECT_EQ(general().formatPopup()->currentIndex(), 0);
    // The control shows the path in the platform's own notation, so the expected path goes through
    // the same conversion.
    EXPECT_EQ(general().pathControl()->path(), QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Desktop")));

    // The slider counts in whole numbers, with 1000 standing for an opacity of 1.0.
    EXPECT_EQ(appearance().opacitySlider()->value(), 1000);
    EXPECT_FALSE(appearance().neonCheckbox()->isChecked());
    EXPECT_EQ(appearance().themePopup()->currentIndex(), 0);

    EXPECT_EQ(tools().clickPopup()->currentIndex(), 0);
    EXPECT_FALSE(tools().magicCheckbox()->isChecked());
    for (const char* key : {"ShowTool_Magnify", "ShowTool_Filters", "ShowTool_Rulers", "ShowTool_ColorPicker", "ShowTool_GhostMode"}) {
        // The switch is looked up by object name, which must equal its preference key. A name that
        // differs gives null, and the assertion stops the test before the next line would
        // dereference it.
        ASSERT_NE(instrument(key), nullptr) << key;
        EXPECT_FALSE(instrument(key)->isChecked()) << key;
    }
}

TEST_F(PreferencesWindowTest, EachSwitchWritesItsOwnKeyAtOnceAndNothingElse)
{
    open();
    const QList<QPair<QCheckBox*, QString>> switches = {
        {general().autoSaveCheckbox(), "AutoSaveEnabled"},
        {general().freezeScreenCheckbox(), "FreezeScreenOnInstant"},
        {general().soundsCheckbox(), "PlaySounds"},
        {general().autoCopyCheckbox(), "AutoCopyEnabled"},
        {appearance().neonCheckbox(), "NeonBorderEnabled"},
        {tools().magicCheckbox(), "SmartRestoreEnabled"},
        {instrument("ShowTool_Magnify"), "ShowTool_Magnify"},
        {instrument("ShowTool_Filters"), "ShowTool_Filters"},
        {instrument("ShowTool_Rulers"), "ShowTool_Rulers"},
        {instrument("ShowTool_ColorPicker"), "ShowTool_ColorPicker"},
        {instrument("ShowTool_GhostMode"), "ShowTool_GhostMode"},
    };
    for (const auto& [box, key] : switches) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_NE(box, nullptr);
        // Starts from the state shown rather than a fixed one, so the same steps serve both kinds
        // of default: PlaySounds goes true, false, true, and AutoSaveEnabled goes false, true,
        // false.
        const bool before = box->isChecked();
        // Taken anew for each switch, because the switches before it have already left their own
        // values in the file.
        const QVariantMap others = [&] {
            QVariantMap all;
            for (AppPreferenceKey k : allAppPreferenceKeys())
                if (toString(k) != key)
                    all.insert(toString(k), persisted(toString(k)));
            return all;
        }();
        box->click();
        // The file is read right after the click, with no events processed between, so a write put
        // off until later would fail here.
        EXPECT_EQ(persisted(key), QVariant(!before));
        box->click();
        // Going back to the default must store that value, not remove the key: an invalid QVariant
        // does not equal QVariant(before).
        EXPECT_EQ(persisted(key), QVariant(before));
        for (auto it = others.begin(); it != others.end(); ++it)
            EXPECT_EQ(persisted(it.key()), it.value()) << it.key().toStdString();
    }
    // The neon border is switched by NeonBorderEnabled alone; after every switch has been used
    // twice, this similar key must still be absent.
    EXPECT_FALSE(persisted(QStringLiteral("ShowTool_NeonBorder")).isValid());
}

TEST_F(PreferencesWindowTest, PopupsStoreTheirRawValues)
{
    AppSettings::shared().setSelectedTheme(5);  // out of range: shows the first theme, stays stored
    // Neither "single" nor "double", the two values the popup writes, so the popup falls back to
    // its first entry.
    AppSettings::shared().setCloseClickBehavior(QStringLiteral("triple"));
    open();
    EXPECT_EQ(appearance().themePopup()->currentIndex(), 0);
    // Showing the fallback must not write it: opening the window leaves the stored 5 as it was.
    EXPECT_EQ(AppSettings::shared().selectedTheme(), 5);
    EXPECT_EQ(tools().clickPopup()->currentIndex(), 0);

    // setCurrentIndex() does not emit activated(), which Qt sends when the user picks an entry.
    // The lambda emits it as well, to stand for a real choice.
    const auto choose = [](QComboBox* popup, int index) {
        popup->setCurrentIndex(index);
        emit popup->activated(index);
    };
    choose(general().formatPopup(), 1);
    EXPECT_EQ(stored(AppPreferenceKey::autoSaveFormat), QVariant(QStringLiteral("jpg")));
    // Back to the first entry, to show that the default format is written out like any other
    // choice.
    choose(general().formatPopup(), 0);
    EXPECT_EQ(stored(AppPreferenceKey::autoSaveFormat), QVariant(QStringLiteral("png")));
    choose(appearance().themePopup(), 2);
    EXPECT_EQ(AppSettings::shared().selectedTheme(), 2);
    choose(tools().clickPopup(), 1);
    EXPECT_EQ(stored(AppPreferenceKey::closeClickBehavior), QVariant(QStringLiteral("double")));
    choose(tools().clickPopup(), 0);
    EXPECT_EQ(stored(AppPreferenceKey::closeClickBehavior), QVariant(QStringLiteral("single")));
}

// Settings writes the default opacity as the language writes a percentage:
// "20%" in English, Chinese and Japanese, "20 %" in German and French (the
// capture's menus keep their fixed titles).
TEST_F(PreferencesWindowTest, TheOpacityReadsAsTheLanguageWritesAPercentage)
{
    AppSettings::shared().setDefaultOpacity(0.2);
    const struct {
        const char* code;
        // German and French expect a no-break space (U+00A0) before the sign, so an ordinary space
        // would fail the comparison even though it looks the same.
        QString shown;
    } samples[] = {{"en", "20%"}, {"ja", "20%"}, {"de", QString("20") + QChar(0x00A0) + "%"}, {"fr", QString("20") + QChar(0x00A0) + "%"}};
    for (const auto& sample : samples) {
        LanguageManager::shared().setLanguage(sample.code);
        // The label read below is thus made new in this language; relabelling an open window is a
        // test of its own.
        window.reset();
        open();
        EXPECT_EQ(appearance().opacityValueLabel()->text(), sample.shown) << sample.code;
    }
}

TEST_F(PreferencesWindowTest, TheOpacitySliderStoresExactValuesWithinItsRange)
{
    // Text where a number belongs, stored before the window opens so that the slider meets it
    // while being set up.
    AppSettings::shared().setObject(QStringLiteral("half"), AppPreferenceKey::defaultOpacity);
    open();
    QSlider* slider = appearance().opacitySlider();
    EXPECT_EQ(slider->value(), 1000) << "a stored value that is no number shows as opaque";
    EXPECT_EQ(stored(AppPreferenceKey::defaultOpacity), QVariant(QStringLiteral("half"))) << "and is not rewritten";

    // A widget on a hidden pane cannot take the keyboard focus, so the slider's pane is brought up
    // first.
    window->selectPane(PreferencesWindowController::appearance);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);
    // The doubles are compared exactly: the stored number must be the very one the literal 0.2
    // gives, and a float widened to double would already differ.
    EXPECT_EQ(AppSettings::shared().defaultOpacity(), 0.2);
    EXPECT_EQ(appearance().opacityValueLabel()->text(), QStringLiteral("20%")) << "English writes no space before %";
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(AppSettings::shared().defaultOpacity(), 0.2) << "never below 0.2";
    // Three pages up from 0.2 must make 0.5, so one page is worth 0.1, or 100 on the slider's
    // scale.
    QTest::keyClick(slider, Qt::Key_PageUp);
    QTest::keyClick(slider, Qt::Key_PageUp);
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(AppSettings::shared().defaultOpacity(), 0.5);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(AppSettings::shared().defaultOpacity(), 1.0);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(AppSettings::shared().defaultOpacity(), 1.0) << "never above 1.0";
}

TEST_F(PreferencesWindowTest, AChangedLanguageRelabelsEveryPaneAndKeepsEveryState)
{
    // Both values differ from the defaults, so a popup that fell back to its first entry while
    // being relabelled would be noticed.
    AppSettings::shared().setAutoSaveFormat(QStringLiteral("jpg"));
    AppSettings::shared().setSelectedTheme(1);
    open();
    // Changed while the window is open; nothing is reopened, so what follows comes from
    // relabelling the existing controls.
    LanguageManager::shared().setLanguage(QStringLiteral("de"));

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pelloquin-Einstellungen"));
    EXPECT_EQ(window->paneActions().at(0)->text(), QStringLiteral("Allgemein"));
    EXPECT_EQ(window->paneActions().at(2)->text(), LanguageManager::shared().string("label_tools_tab"));
    EXPECT_EQ(general().formatPopup()->currentIndex(), 1);
    EXPECT_EQ(general().formatPopup()->itemText(1), LanguageManager::shared().string("format_jpg_compact"));
    EXPECT_EQ(appearance().themePopup()->currentIndex(), 1);
    EXPECT_EQ(general().showDockCheckbox()->text(), QStringLiteral("In der Taskleiste anzeigen"));
    // Relabelling must not count as a choice. If refilling the popup passed through its first
    // entry and stored it, this would read "png".
    EXPECT_EQ(AppSettings::shared().autoSaveFormat(), QStringLiteral("jpg"));

    // Row labels end in one colon; the tools row's own text carries its colon.
    for (PreferencePane* pane : {static_cast<PreferencePane*>(&general()), static_cast<PreferencePane*>(&appearance()),
                                 static_cast<PreferencePane*>(&tools()), static_cast<PreferencePane*>(window->permissionsPane())}) {
        for (QLabel* label : pane->findChildren<QLabel*>()) {
            // Right alignment is what tells the row labels from the other labels on a pane, which
            // need no colon.
            if (label->alignment().testFlag(Qt::AlignRight)) {
                EXPECT_TRUE(label->text().endsWith(QLatin1Char(':'))) << label->text().toStdString();
                EXPECT_FALSE(label->text().endsWith(QStringLiteral("::"))) << label->text().toStdString();
            }
        }
    }
}

// Every text fits its control in every language: nothing is clipped or
// elided, because the window grows to what the texts ask for.
TEST_F(PreferencesWindowTest, EveryTextFitsInEveryLanguage)
{
    // One window lives through all the languages, so its size has to follow from each language to
    // the next.
    open();
    for (const LanguageManager::Language& language : LanguageManager::shared().availableLanguages()) {
        SCOPED_TRACE(language.code.toStdString());
        LanguageManager::shared().setLanguage(language.code);
        for (int pane = 0; pane < 4; ++pane) {
            window->selectPane(pane);
            // Qt posts layout requests as events, so the sizes are right only once these have been
            // processed.
            QApplication::processEvents();
            for (QWidget* control : window->findChildren<QWidget*>()) {
                // The search returns the controls of every pane; those on panes not selected are
                // hidden and are skipped here.
                if (!control->isVisible() || !(qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control) ||
                                               qobject_cast<QComboBox*>(control)))
                    continue;
                // The width must reach the full size hint, while the height below need only reach
                // the minimum one.
                EXPECT_GE(control->width(), control->sizeHint().width())
                    << control->metaObject()->className() << " " << control->objectName().toStdString() << " on pane " << pane;
                EXPECT_GE(control->height(), control->minimumSizeHint().height()) << control->objectName().toStdString();
                // A control's own position is relative to its parent, so it is mapped to the
                // window before the two rectangles are compared.
                const QRect inWindow(control->mapTo(window.get(), QPoint(0, 0)), control->size());
                EXPECT_TRUE(window->rect().contains(inWindow)) << control->objectName().toStdString();
            }
        }
    }
}

// On the common screens at 1x and 2x, in every language, the window opens
// on each pane whole, every text whole, inside the screen's free area: at 2x
// on 1366x768 it was 371 to 409 points tall on a screen of 384, and in
// Japanese, Chinese and Hindi its title bar went above the screen.
TEST_F(PreferencesWindowTest, EveryPaneFitsCommonScreensAtOneAndTwoTimesInEveryLanguage)
{
    for (const TextFit::CommonScreen& screen : TextFit::commonScreens()) {
        // Set before open(), so that the window is sized for this screen from the start. In
        // logical points a 1366x768 screen at 2x is 683x384.
        FakeScreenRoom::set(screen.logical(), screen.scale);
        const QSize room = WindowPlacement::availableRoom();
        for (const LanguageManager::Language& language : LanguageManager::shared().availableLanguages()) {
            // Under this entry the window shows one of the languages already in the list, so it
            // would add no new texts.
            if (language.code == QLatin1String("system"))
                continue;
            LanguageManager::shared().setLanguage(language.code);
            open();
            for (int pane = 0; pane < 4; ++pane) {
                SCOPED_TRACE(screen.name() + ", " + language.code.toStdString() + ", pane " + std::to_string(pane));
                window->selectPane(pane);
                // A fatal failure inside the helper ends just the helper; this wrapper makes it
                // end the test too.
                ASSERT_NO_FATAL_FAILURE(TextFit::expectWholeInRoom(*window, room));
                // Takes in every visible widget, not just those that carry text as in the test
                // above.
                for (const QWidget* control : window->findChildren<QWidget*>()) {
                    if (!control->isVisible())
                        continue;
                    EXPECT_TRUE(window->rect().contains(QRect(control->mapTo(window.get(), QPoint(0, 0)), control->size())))
                        << control->metaObject()->className() << " " << control->objectName().toStdString();
                }
            }
        }
    }
}

TEST_F(PreferencesWindowTest, TheWindowFitsEachPaneInTurn)
{
    open();
    QList<QSize> sizes;
    for (int pane = 0; pane < 4; ++pane) {
        window->selectPane(pane);
        QApplication::processEvents();
        sizes << window->size();
        EXPECT_TRUE(window->paneActions().at(pane)->isChecked());
    }
    // Each pane has at least its own size; the short Permissions pane makes
    // the window shorter than the tall Tools pane does.
    EXPECT_GE(sizes[0].height() - window->toolBar()->height(), 280);
    EXPECT_GE(sizes[2].height() - window->toolBar()->height(), 350);
    EXPECT_LT(sizes[3].height(), sizes[2].height());
    EXPECT_GE(sizes[3].width(), 450);
}

TEST_F(PreferencesWindowTest, LaunchAtLoginWritesTheEntryAndSpringsBackWhenItCannot)
{
    open();
    QCheckBox* box = general().launchCheckbox();
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(QFileInfo::exists(LoginItem::shared().entryPath()));
    EXPECT_TRUE(LoginItem::shared().isEnabled());
    EXPECT_TRUE(logText().contains(QStringLiteral("Launch at Login: Registered")));

    // Built again, the pane reads the entry as on.
    window.reset();
    open();
    box = general().launchCheckbox();
    EXPECT_TRUE(box->isChecked());
    // Switching off must delete the entry, and it leaves the box unchecked for the failing attempt
    // further down.
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(QFileInfo::exists(LoginItem::shared().entryPath()));

    // A file where the autostart folder belongs: the write fails, the box
    // shows what is really set up, and the log says why.
    const QString folder = XdgPaths::configHome() + QStringLiteral("/autostart");
    // The real folder has to go first, since a plain file cannot be created under the name of an
    // existing directory.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    // Opening for writing is what creates the empty file. Without it the later click would succeed
    // and prove nothing.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    box->click();
    // The click first turned the box on, so an unchecked box here means that the pane set it back
    // after the failure.
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(logText().contains(QStringLiteral("Launch at Login failed: ")));
}

TEST_F(PreferencesWindowTest, TheDockSwitchGoesToTheApplicationOnlyWhenItChangesSomething)
{
    open();
    QCheckBox* dock = general().showDockCheckbox();
    dock->click();  // off, while the stored value is on
    EXPECT_EQ(delegate.dockToggles, QList<bool>{false});
    EXPECT_TRUE(AppSettings::shared().showInDock()) << "the application stores it, not the pane";

    // Without an application the pane stores the choice itself.
    GeneralPreferencesViewController alone;
    // The first click stored nothing, so the setting is still on, this second pane starts checked,
    // and one click means off.
    alone.showDockCheckbox()->click();
    EXPECT_FALSE(AppSettings::shared().showInDock());
    // Still 1: the pane without a delegate did not report to the window's.
    EXPECT_EQ(delegate.dockToggles.size(), 1);
}

TEST_F(PreferencesWindowTest, ChoosingALanguageSwitchesAtOnceAndAsksInTheNewLanguage)
{
    ScriptedAlert alerts;
    // Answers are button positions: 0 is Restart Now, the first button, and 1 is Later.
    alerts.answer(1);  // Later
    open();
    QComboBox* popup = general().languagePopup();
    const int german = popup->findData(QStringLiteral("de"));
    // findData() gives -1 when no entry carries the code, so this stops the test before an invalid
    // index is chosen.
    ASSERT_GE(german, 0);
    popup->setCurrentIndex(german);
    emit popup->activated(german);
    EXPECT_EQ(LanguageManager::shared().currentLanguageCode(), QStringLiteral("de"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pelloquin-Einstellungen"));
    ASSERT_EQ(alerts.count(), 1);
    // Looked up after the switch, so the expected title is the German one; a question put together
    // before the switch would not match.
    EXPECT_EQ(alerts.last().messageText, LanguageManager::shared().string("settings.language.restart.title"));
    EXPECT_EQ(alerts.last().buttons.first(), LanguageManager::shared().string("btn_restart_now"));
    EXPECT_EQ(delegate.restarts, 0) << "Later starts nothing";

    // The language already in use still switches and still asks; Restart Now
    // hands the restart to the application once.
    alerts.answer(0);
    // The popup already stands on German, so the signal alone stands for picking the same entry
    // again.
    emit popup->activated(german);
    // The count runs on from the first question, so 2 means exactly one more.
    EXPECT_EQ(alerts.count(), 2);
    EXPECT_EQ(delegate.restarts, 1);
}

TEST_F(PreferencesWindowTest, PermissionRowsShowFreshStates)
{
    FakePermissionSource source;
    source.screenRecording = true;
    source.accessibility = false;
    // With no settings pane to open, the buttons answer with an alert, which the scripted alerts
    // catch.
    source.settingsPanes = false;
    ScriptedAlert alerts;
    open();
    PermissionsPreferencesViewController& pane = *window->permissionsPane();
    window->selectPane(PreferencesWindowController::permissions);
    EXPECT_EQ(pane.screenRecordingStatusLabel()->text(), QStringLiteral("Granted"));
    EXPECT_EQ(pane.accessibilityStatusLabel()->text(), QStringLiteral("Not Granted"));
    // The two states must also differ in text colour, whatever the colours are.
    EXPECT_NE(pane.screenRecordingStatusLabel()->palette().color(QPalette::WindowText),
              pane.accessibilityStatusLabel()->palette().color(QPalette::WindowText));

    // Granted elsewhere meanwhile: the next look shows it.
    source.accessibility = true;
    // The source changed without telling the pane; the click makes the pane read it again, and the
    // label follows.
    pane.accessibilityButton()->click();
    EXPECT_EQ(alerts.count(), 1) << "this desktop has nothing to grant, and the user is told so";
    EXPECT_EQ(pane.accessibilityStatusLabel()->text(), QStringLiteral("Granted"));
    LanguageManager::shared().setLanguage(QStringLiteral("de"));
    // The new language must relabel the state last read, not return to the one shown at opening.
    EXPECT_EQ(pane.accessibilityStatusLabel()->text(), LanguageManager::shared().string("perm_granted"));

    // The answer of either button is in the chosen language, and names its permission.
    const struct {
        QPushButton* button;
        const char* permission;
    } buttons[] = {{pane.screenRecordingButton(), "Bildschirmaufnahme"}, {pane.accessibilityButton(), "Bedienungshilfen"}};
    for (const auto& row : buttons) {
        row.button->click();
        EXPECT_EQ(alerts.last().messageText, QStringLiteral("Keine Berechtigung nötig"));
        EXPECT_TRUE(alerts.last().informativeText.contains(QString::fromUtf8(row.permission)))
            << alerts.last().informativeText.toStdString();
        // Comparing the whole list also checks that OK is the alert's one button.
        EXPECT_EQ(alerts.last().buttons, QStringList{LanguageManager::shared().string("ok")});
    }
    LanguageManager::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace
