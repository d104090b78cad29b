/*
 * Exercises the typed settings layer and the JSON-backed store beneath it: defaults, conversions,
 * persistence, and what happens when the file is damaged, oversized, unreadable or cannot be
 * written. A typical case builds a PreferencesStore on a path in a temporary folder, wraps it in
 * an AppSettings, writes through that and reads back through the same pair or a second store on
 * the same path, which stands for a new launch. Cases about a bad file must put it in place before
 * the store is constructed, then look at the copies set aside next to it. DamagedFiles and Logger
 * are process-wide, so what earlier cases left in them has to be drained or tolerated.
 */
#include "Core/AppSettings.h"
#include "Core/Logger.h"
#include "Platform/DamagedFiles.h"
#include "Platform/PreferencesStore.h"
#include "support/OrdinaryFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using K = AppPreferenceKey;

namespace {

// GoogleTest builds a new fixture for each test, so each one gets its own folder, which
// QTemporaryDir deletes again at the end.
class AppSettingsTest : public ::testing::Test {
protected:
    // QTemporaryDir creates only the outer folder. A test that plants a file has to call mkpath
    // for prefs first, because QFile does not create parent folders; otherwise prefs is missing
    // until the store makes it.
    QString path() const { return dir_.path() + "/prefs/preferences.json"; }
    // The copies of damaged preferences set aside beside the file, oldest first.
    QStringList keptCopies() const
    {
        QStringList copies;
        // QDir::Files alone would skip a link that leads to a device, so QDir::System is needed to
        // list the set-aside link to /dev/zero. Sorting by name gives time order because the names
        // carry a fixed-width date and time.
        for (const QFileInfo& copy : QDir(dir_.path() + "/prefs").entryInfoList({"preferences.json.damaged-*"},
                                                                            QDir::Files | QDir::System, QDir::Name))
            copies << copy.absoluteFilePath();
        return copies;
    }
    QTemporaryDir dir_;
};

}  // namespace

TEST(AppPreferenceKey, RawNamesRoundTripInTableOrder)
{
    // The position of a name here is the numeric value of its key: ShowInDock must be 0,
    // GlobalHotkeysEnabled 1, and so on. A key inserted in the middle of the enum has to be
    // inserted at the same place here, or the rows after it fail.
    const char* raw[] = {
        "ShowInDock", "GlobalHotkeysEnabled", "AutoCopyEnabled", "AutoSaveEnabled", "AutoSaveFormat",
        "LastDelayedCaptureSeconds", "PlaySounds", "hasCompletedOnboarding", "hasSeenWelcomeFlow",
        "FreezeScreenOnInstant", "SelectedTheme", "CloseClickBehavior", "DefaultOpacity", "NeonBorderEnabled",
        "SmartRestoreEnabled", "AutoSavePathBookmark", "AutoSavePath", "AppLanguage", "AppleLanguages",
        "com.apple.configuration.managed", "ShowTool_Magnify", "ShowTool_Filters", "ShowTool_Rulers",
        "ShowTool_ColorPicker", "ShowTool_GhostMode", "ShowTool_NeonBorder",
    };
    const auto keys = allAppPreferenceKeys();
    // This has to stop the test rather than just record a failure, since the loop below indexes
    // raw with a count taken from keys.
    ASSERT_EQ(keys.size(), std::size(raw));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(int(keys[i]), int(i));
        EXPECT_EQ(toString(keys[i]), QLatin1String(raw[i]));
        EXPECT_EQ(appPreferenceKeyFromString(QLatin1String(raw[i])), keys[i]);
    }
    // The first three differ from a real name in the case of a single letter, so a lookup that
    // ignored case would wrongly accept them.
    for (const char* wrong : {"showInDock", "HasCompletedOnboarding", "ShowTool_rulers", ""})
        EXPECT_EQ(appPreferenceKeyFromString(QLatin1String(wrong)), std::nullopt) << wrong;
}

TEST_F(AppSettingsTest, FreshInstallationReadsTheRegisteredDefaults)
{
    PreferencesStore store(path());
    AppSettings settings(store);
    EXPECT_TRUE(settings.showInDock());
    EXPECT_TRUE(settings.globalHotkeysEnabled());
    EXPECT_TRUE(settings.playSoundsEnabled());
    EXPECT_FALSE(settings.autoCopyEnabled());
    EXPECT_FALSE(settings.autoSaveEnabled());
    EXPECT_FALSE(settings.hasCompletedOnboarding());
    EXPECT_FALSE(settings.hasSeenWelcomeFlow());
    EXPECT_FALSE(settings.freezeScreenOnInstant());
    EXPECT_FALSE(settings.neonBorderEnabled());
    EXPECT_FALSE(settings.smartRestoreEnabled());
    EXPECT_EQ(settings.autoSaveFormat(), "png");
    EXPECT_EQ(settings.closeClickBehavior(), "single");
    EXPECT_EQ(settings.defaultOpacity(), 1.0);
    EXPECT_EQ(settings.selectedTheme(), 0);
    EXPECT_EQ(settings.lastDelayedCaptureSeconds(), 3.0);
    EXPECT_EQ(settings.appLanguage(), "system");
    // These two getters report a missing value as nullopt, while the managed configuration below
    // turns it into an empty map.
    EXPECT_EQ(settings.autoSavePath(), std::nullopt);
    EXPECT_EQ(settings.autoSavePathBookmark(), std::nullopt);
    EXPECT_TRUE(settings.managedConfiguration().isEmpty());
    EXPECT_FALSE(settings.boolForRawKey("ShowTool_Rulers"));
    // An unknown raw name reads as false instead of failing, so a misspelt name passed to this
    // call goes unnoticed.
    EXPECT_FALSE(settings.boolForRawKey("NeverWrittenByAnything"));
    // Reading false or 0 above does not prove that a default was registered, since a key without a
    // value reads the same. The count checks the table itself and has to change whenever a default
    // is added or dropped.
    EXPECT_EQ(settings.registeredDefaults().size(), 15);
    // Registered values are never written as stored values.
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(AppSettingsTest, StoredValuesOutliveTheProcessAndRemovalBringsBackTheDefault)
{
    {
        // The inner block destroys both objects before the path is opened again, so the reads
        // below see what the first store had saved by then.
        PreferencesStore store(path());
        AppSettings settings(store);
        settings.setShowInDock(false);
        settings.setAutoSaveFormat("jpg");
        settings.setSelectedTheme(2);
        settings.setDefaultOpacity(0.35);
        settings.setAutoSavePath(QStringLiteral("/home/ann/Pictures"));
        // The explicit length of 7 is needed because the first byte is zero and would otherwise
        // end the string at once. The bytes are also not valid UTF-8, so they survive a JSON file
        // only if the store encodes them.
        settings.setAutoSavePathBookmark(QByteArray("\x00\x01\xffpath", 7));
        settings.set(QStringList{"de"}, K::appleLanguages);
        settings.setForRawKey(true, "ShowTool_Rulers");
    }
    PreferencesStore store(path());  // a new launch
    AppSettings settings(store);
    EXPECT_FALSE(settings.showInDock());
    EXPECT_EQ(settings.autoSaveFormat(), "jpg");
    EXPECT_EQ(settings.selectedTheme(), 2);
    EXPECT_EQ(settings.defaultOpacity(), 0.35);
    EXPECT_EQ(settings.autoSavePath(), "/home/ann/Pictures");
    EXPECT_EQ(settings.autoSavePathBookmark(), QByteArray("\x00\x01\xffpath", 7));
    EXPECT_EQ(settings.stringList(K::appleLanguages), QStringList{"de"});
    EXPECT_TRUE(settings.boolForRawKey("ShowTool_Rulers"));

    // The stored false is dropped, not replaced by a stored true: the registered default shows
    // through again.
    settings.removeObject(K::showInDock);
    EXPECT_TRUE(settings.showInDock());
    settings.setAutoSavePath(std::nullopt);
    settings.setAutoSavePathBookmark(std::nullopt);
    EXPECT_EQ(settings.autoSavePath(), std::nullopt);
    EXPECT_EQ(settings.autoSavePathBookmark(), std::nullopt);
    // Setting nullopt removes the key altogether. An empty value left behind would still give a
    // valid QVariant here.
    EXPECT_FALSE(settings.object(K::autoSavePath).isValid());
}

// Strict getters accept a value of the fitting kind and otherwise return the default: text "no"
// leaves the hotkeys at true, and integer 0 leaves the sounds at true. Lenient ones convert what
// they find, so "nope" turns showInDock to false although its default is true.
TEST_F(AppSettingsTest, WrongTypesFallBackOnlyWhereTheGetterIsStrict)
{
    PreferencesStore store(path());
    AppSettings settings(store);
    // Worked conversions in this table: "7.5s" gives 7.5 because the leading number counts, 1.9 is
    // cut to 1 for the theme, and true read as text becomes "1". A delay of -2 is raised to 0,
    // while an opacity of 5.0 passes through unchanged.
    const struct {
        K key;
        QVariant stored;
        // Results are carried as QVariant so that one table can hold getters returning bool,
        // number, text and map.
        std::function<QVariant(const AppSettings&)> read;
        QVariant expected;
    } cases[] = {
        {K::globalHotkeysEnabled, QStringLiteral("no"), [](auto& s) { return s.globalHotkeysEnabled(); }, true},
        {K::globalHotkeysEnabled, false, [](auto& s) { return s.globalHotkeysEnabled(); }, false},
        {K::playSounds, QStringLiteral("NO"), [](auto& s) { return s.playSoundsEnabled(); }, true},
        {K::playSounds, qint64(0), [](auto& s) { return s.playSoundsEnabled(); }, true},
        {K::defaultOpacity, QStringLiteral("0.2"), [](auto& s) { return s.defaultOpacity(); }, 1.0},
        {K::defaultOpacity, 5.0, [](auto& s) { return s.defaultOpacity(); }, 5.0},  // not clamped
        {K::defaultOpacity, qint64(0), [](auto& s) { return s.defaultOpacity(); }, 0.0},
        {K::lastDelayedCaptureSeconds, -2.0, [](auto& s) { return s.lastDelayedCaptureSeconds(); }, 0.0},  // bounded to 0-60
        {K::lastDelayedCaptureSeconds, QStringLiteral("7.5s"), [](auto& s) { return s.lastDelayedCaptureSeconds(); }, 7.5},
        {K::showInDock, QStringLiteral("YES"), [](auto& s) { return s.showInDock(); }, true},
        {K::showInDock, QStringLiteral("nope"), [](auto& s) { return s.showInDock(); }, false},
        {K::selectedTheme, 1.9, [](auto& s) { return s.selectedTheme(); }, qint64(1)},
        {K::selectedTheme, QStringLiteral("2"), [](auto& s) { return s.selectedTheme(); }, qint64(2)},
        {K::autoSaveFormat, true, [](auto& s) { return s.autoSaveFormat(); }, QStringLiteral("1")},
        {K::autoSaveFormat, QByteArray("png"), [](auto& s) { return s.autoSaveFormat(); }, QStringLiteral("png")},
        {K::appLanguage, qint64(3), [](auto& s) { return s.appLanguage(); }, QStringLiteral("3")},
        {K::managedConfiguration, QStringLiteral("x"), [](auto& s) { return s.managedConfiguration(); }, QVariantMap()},
        {K::managedConfiguration, QVariantMap{{"AuditLogging", true}}, [](auto& s) { return s.managedConfiguration(); },
         QVariantMap{{"AuditLogging", true}}},
    };
    for (const auto& c : cases) {
        settings.setObject(c.stored, c.key);
        EXPECT_EQ(c.read(settings), c.expected) << toString(c.key).toStdString() << " = " << c.stored.toString().toStdString();
        // Several rows share a key, so the value is removed to let the next row start from the
        // default.
        settings.removeObject(c.key);
    }
}

TEST_F(AppSettingsTest, TypedReadsByKeyConvertLikeUserDefaults)
{
    PreferencesStore store(path());
    AppSettings settings(store);
    settings.set(2.75, K::lastDelayedCaptureSeconds);
    // The fraction is cut off, not rounded: 2.75 gives 2 and not 3. The same stored number reads
    // as text "2.75" and, being nonzero, as true.
    EXPECT_EQ(settings.integer(K::lastDelayedCaptureSeconds), 2);
    EXPECT_EQ(settings.string(K::lastDelayedCaptureSeconds), "2.75");
    EXPECT_TRUE(settings.boolValue(K::lastDelayedCaptureSeconds));
    settings.set("double", K::closeClickBehavior);
    EXPECT_EQ(settings.closeClickBehavior(), "double");
    // The text "double" has no leading number, so it converts to 0.0 instead of the registered
    // opacity or an error.
    EXPECT_EQ(settings.doubleValue(K::closeClickBehavior), 0.0);
    // Text is not converted to bytes, although the opposite direction works: bytes stored for the
    // save format read as text in the table above.
    EXPECT_EQ(settings.data(K::closeClickBehavior), std::nullopt);
    // Keys without a value read the "no value" results.
    EXPECT_FALSE(settings.boolValue(K::autoSavePath));
    EXPECT_EQ(settings.integer(K::autoSavePath), 0);
    EXPECT_EQ(settings.doubleValue(K::autoSavePath), 0.0);
    EXPECT_EQ(settings.string(K::appleLanguages), std::nullopt);
    // Raw-key writes reach the typed property of the same key.
    settings.setForRawKey(0.4, "DefaultOpacity");
    EXPECT_EQ(settings.defaultOpacity(), 0.4);
    EXPECT_EQ(settings.objectForRawKey("DefaultOpacity").toDouble(), 0.4);
}

TEST_F(AppSettingsTest, FileIsUserOnlyJsonWrittenWhole)
{
    PreferencesStore store(path());
    AppSettings settings(store);
    settings.setAppLanguage("fr");
    settings.setHasCompletedOnboarding(true);
    // The store is still alive and was not asked to flush, so a setter must have its value on disk
    // by the time it returns.
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(json.value("AppLanguage").toString(), "fr");
    EXPECT_EQ(json.value("hasCompletedOnboarding").toBool(), true);
    // Defaults stay out of the file. One written here would count as the user's choice and hide
    // any later change to the registered value.
    EXPECT_FALSE(json.contains("ShowInDock"));
    // The test never creates prefs, so these are the permissions the store gave the folder when it
    // made it.
    EXPECT_EQ(QFileInfo(dir_.path() + "/prefs").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(AppSettingsTest, ADamagedFileIsKeptAsideNotOverwritten)
{
    QDir().mkpath(dir_.path() + "/prefs");
    {
        // Closing the file at the end of this block puts the whole text on disk before the store
        // reads it.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"ShowInDock\": false,");  // cut off mid-write by someone else
    }
    PreferencesStore store(path());
    AppSettings settings(store);
    // The damaged text says false before it breaks off. Reading true shows that nothing is
    // salvaged from a file that does not parse as a whole.
    EXPECT_TRUE(settings.showInDock());
    // This save writes to the original path, so the damaged file must have been moved or copied
    // away before it, or its contents would be lost.
    settings.setPlaySoundsEnabled(false);
    ASSERT_EQ(keptCopies().size(), 1);
    QFile kept(keptCopies().first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{\"ShowInDock\": false,");
    EXPECT_FALSE(PreferencesStore(path()).boolValue("PlaySounds"));
}

// Two damaged files in a row each keep a copy of their own, even within one
// second, so the second never replaces the first's, the one that held the
// user's real settings; the user is told of each copy once.
TEST_F(AppSettingsTest, TwoDamagedFilesInARowKeepBothCopiesAndTellEachOnce)
{
    QDir().mkpath(dir_.path() + "/prefs");
    // Notices collect in a process-wide list and other tests here also damage files, so the list
    // is emptied before counting.
    DamagedFiles::shared().takeNotices();
    // The two texts differ, which lets the check below tell which file a copy came from.
    const QByteArray damaged[] = {"{\"ShowInDock\": false, \"PlaySounds\": fal", "{\"ShowInDock\": tr"};
    for (const QByteArray& contents : damaged) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
        PreferencesStore store(path());
        // Saving puts a sound file back at the path, so the next round damages a file the program
        // itself had written.
        AppSettings(store).setAutoCopyEnabled(true);  // the fresh file is written
    }
    const QStringList copies = keptCopies();
    ASSERT_EQ(copies.size(), 2) << copies.join(", ").toStdString();
    // Contents are compared as a set because the order of the copies does not matter here. Had the
    // second copy replaced the first, a single element would remain.
    QSet<QByteArray> kept;
    for (const QString& copy : copies) {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        kept.insert(file.readAll());
    }
    EXPECT_EQ(kept, (QSet<QByteArray>{damaged[0], damaged[1]}));
    // A name looks like preferences.json.damaged-20250131-140509Z. The optional trailing number
    // keeps names apart when two copies fall in the same second, which is likely in this fast
    // loop.
    for (const QString& copy : copies)
        EXPECT_TRUE(QFileInfo(copy).fileName().contains(QRegularExpression("^preferences\\.json\\.damaged-\\d{8}-\\d{6}Z(-\\d+)?$")))
            << copy.toStdString();

    const QList<DamagedFiles::Notice> notices = DamagedFiles::shared().takeNotices();
    ASSERT_EQ(notices.size(), 2);
    for (const DamagedFiles::Notice& notice : notices) {
        EXPECT_EQ(notice.kind, DamagedFiles::Kind::settings);
        EXPECT_EQ(notice.original, path());
        EXPECT_TRUE(copies.contains(notice.keptAs)) << notice.keptAs.toStdString();
    }
    // Checking that keptAs is among the copies would also pass if both notices named the same one,
    // so they are compared with each other too.
    EXPECT_NE(notices[0].keptAs, notices[1].keptAs);
    EXPECT_TRUE(DamagedFiles::shared().takeNotices().isEmpty()) << "told more than once";
}

// preferences.json linked to /dev/zero, which would grow in memory without
// end, or grown past the limit, is set aside unread.
TEST_F(AppSettingsTest, AnEndlessOrHugeFileIsSetAsideUnread)
{
    QDir().mkpath(dir_.path() + "/prefs");
    for (const char* kind : {"endless", "huge"}) {
        // The second round reuses the folder. Without this clean-up, the file saved in the first
        // round would block the setup and its set-aside copy would make the count 2.
        QFile::remove(path());
        for (const QString& copy : keptCopies())
            QFile::remove(copy);
        if (QByteArray(kind) == "endless") {
            // The link itself sits at the preferences path and /dev/zero is its target. A store
            // that read to the end would never return from its constructor.
            ASSERT_TRUE(QFile::link("/dev/zero", path()));
        } else {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{\"ShowInDock\": false}");
            // One byte over the limit is the smallest size that must be refused. Extending with
            // resize avoids writing the bytes out.
            ASSERT_TRUE(file.resize(PreferencesStore::maximumFileBytes + 1));  // trailing zero bytes, sparse
        }
        PreferencesStore store(path());
        AppSettings settings(store);
        EXPECT_TRUE(settings.showInDock()) << kind;
        EXPECT_EQ(keptCopies().size(), 1) << kind;
        settings.setPlaySoundsEnabled(false);
        EXPECT_FALSE(PreferencesStore(path()).boolValue("PlaySounds")) << kind;
    }
}

TEST_F(AppSettingsTest, AWriteThatFailsKeepsTheValueForThisRun)
{
    // A regular file named prefs makes creating the folder fail even for root, whom permission
    // bits would not stop.
    QFile blocker(dir_.path() + "/prefs");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    PreferencesStore store(path());
    QStringList told;
    // The handler is installed before the first setter runs, so the one failed save below is
    // reported exactly once.
    store.setWriteFailureHandler([&](const QString& reason) { told << reason; });
    AppSettings settings(store);
    settings.setAutoCopyEnabled(true);
    EXPECT_EQ(told.size(), 1) << "the write was not said to have failed";
    EXPECT_TRUE(settings.autoCopyEnabled());
}

// The delay is read back within what links and menus offer, whatever the file says.
TEST_F(AppSettingsTest, AStoredDelayIsBoundedWhereItIsRead)
{
    // 61 is lowered to 60 and -5 raised to 0, while 2.5 keeps its fraction. 3e9 and -1e300 do not
    // fit a 32-bit integer, so the bounds have to be applied to the double before any narrowing.
    const struct { double stored; double read; } table[] = {
        {3e9, 60}, {61, 60}, {60, 60}, {2.5, 2.5}, {0, 0}, {-5, 0}, {-1e300, 0},
    };
    for (const auto& row : table) {
        QDir().mkpath(dir_.path() + "/prefs");
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Writing the JSON directly keeps setters out of the path, so the bounding seen here
        // belongs to the read.
        file.write(QJsonDocument(QJsonObject{{"LastDelayedCaptureSeconds", row.stored}}).toJson());
        file.close();
        PreferencesStore store(path());
        EXPECT_EQ(AppSettings(store).lastDelayedCaptureSeconds(), row.read) << row.stored;
    }
}

TEST(PreferencesStore, MemoryStoreAndLaterRegistrationsWin)
{
    // Braces are needed: with parentheses, C++ would parse this line as the declaration of a
    // function named store.
    PreferencesStore store{QString()};
    store.registerDefaults({{"ShowTool_Magnify", false}});
    EXPECT_FALSE(store.boolValue("ShowTool_Magnify"));
    store.registerDefaults({{"ShowTool_Magnify", true}});
    EXPECT_TRUE(store.boolValue("ShowTool_Magnify"));
    // A stored value takes precedence over a registered one, so false wins although the latest
    // registration says true.
    store.set("ShowTool_Magnify", false);
    EXPECT_FALSE(store.boolValue("ShowTool_Magnify"));
    // A bool is not wrapped or converted into a map; a value of the wrong type reads as absent.
    EXPECT_EQ(store.dictionary("ShowTool_Magnify"), std::nullopt);
}

// Preferences this user may not read (left owned by root after one run
// under sudo) are not taken for damaged: the file stays where it is and as
// it is for the whole run, with no copy set aside, a change made meanwhile
// lives in memory, and the log says why the defaults are in use.
TEST_F(AppSettingsTest, AFileThisUserMayNotReadIsLeftInPlaceAndNeverOverwritten)
{
    QDir().mkpath(dir_.path() + "/prefs");
    const QByteArray saved = "{\"ShowInDock\": false, \"PlaySounds\": false}";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saved);
    }
    // An empty permission set gives mode 000, which shuts out the owner as well.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::Permissions()));
    {
        // Root ignores permission bits, so a test run as root would read the file all the same.
        // This guard has to be in force before the store is constructed, because that is when the
        // file is opened.
        OrdinaryFileAccess ordinary;
        ASSERT_TRUE(ordinary.active()) << "cannot drop root's file access here";
        PreferencesStore store(path());
        EXPECT_EQ(store.unreadableReason(), std::optional<QString>("Permission denied"));
        AppSettings settings(store);
        EXPECT_TRUE(settings.showInDock());  // the default
        // The change is visible through settings but must not reach the file. The file is compared
        // after this block ends, so a save made during destruction would be caught too.
        settings.setAutoCopyEnabled(true);
        EXPECT_TRUE(settings.autoCopyEnabled());
    }
    EXPECT_TRUE(keptCopies().isEmpty());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &status), 0);
    // Besides the lack of access, an unchanged mode of 000 suggests that no new file was renamed
    // over the old one, since a fresh one would normally have permissions of its own.
    EXPECT_EQ(status.st_mode & 0777, 0u);
    // Readable again to compare what it holds: an ordinary user running the
    // tests could not read it otherwise.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);

    // Log lines are written in the background, so the file is complete only after this wait. Other
    // tests share the log; the temporary path in the expected text ties the line to this test.
    Logger::shared().waitForPendingWrites();
    QFile log(Logger::shared().getLogFileURL());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("Cannot read preferences at " + path() + ": Permission denied"));
}
