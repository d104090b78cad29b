// Files the program cannot read (settings, sticky notes, the records of
// closed captures) are kept aside under names of their own, and the user is
// told once, in a notification that leaves the keyboard where it is, which
// file it was and where it went; a restore says how many captures it could
// not read.
#include "support/JourneySupport.h"
#include "support/NotificationWatch.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QScreen>
#include <QRegularExpression>

#include <functional>

using namespace Journey;

namespace {

class DamagedFilesJourney : public JourneyTest {
protected:
    QString settingsFolder() const { return profilePath() + QStringLiteral("/.config/MorrowFell/Pelloquin"); }
    QString dataFolder() const { return profilePath() + QStringLiteral("/.local/share/Pelloquin"); }

    static void writeFile(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Files of `folder` named `pattern`, with their folder.
    static QStringList filesIn(const QString& folder, const QString& pattern)
    {
        QStringList paths;
        for (const QString& name : QDir(folder).entryList({pattern}, QDir::Files, QDir::Name))
            paths << folder + u'/' + name;
        return paths;
    }

    // Pins `area` of the wallpaper, then closes the capture into the cache;
    // its identifier, as the cache logged it. The wallpaper lies above every
    // managed window, so it goes while the capture is pressed.
    QString pinAndClose(PictureWindow& wallpaper, const QRect& area, int closed)
    {
        if (!wallpaper.showAndWait() || !pin(area))
            return {};
        wallpaper.hide();
        if (!pressCapture(area) || !pressKeys(QStringLiteral("super+w")))
            return {};
        if (!waitForLog(QStringLiteral("Cached screenshot: "), closed))
            return {};
        static const QRegularExpression cached(QStringLiteral("Cached screenshot: ([0-9A-F-]{36})"));
        QStringList ids;
        for (auto it = cached.globalMatch(logText()); it.hasNext();)
            ids << it.next().captured(1);
        return ids.size() == closed ? ids.last() : QString();
    }
};

}  // namespace

// Two damaged preferences files in a row: each start keeps its own copy, so
// the second never replaces the first's, the one that held the user's real
// settings, and says so once, rather than bringing the first-run windows
// back without a word.
TEST_F(DamagedFilesJourney, TwoDamagedSettingsFilesInARowKeepBothCopiesAndAreToldOnceEach)
{
    NotificationWatch notifications;
    ASSERT_TRUE(notifications.isWatching());
    const QString title = QStringLiteral("Settings Could Not Be Read");
    const QByteArray damaged[] = {"{\"ShowInDock\": false, \"PlaySounds\": fal", "{\"AutoCopyEnabled\": tr"};
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        writeFile(settingsFolder() + QStringLiteral("/preferences.json"), damaged[start - 1]);
        startProgram();
        ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Welcome to Pelloquin"))) << "no first-run window on the defaults";
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return notifications.titled(title).size() >= start; }, 20s))
            << "nothing said about the damaged settings";
        if (start == 1)
            screenshot(QStringLiteral("settings-damaged"));
        const QStringList copies = filesIn(settingsFolder(), QStringLiteral("preferences.json.damaged-*"));
        ASSERT_EQ(copies.size(), start) << copies.join(", ").toStdString();
        const QString body = notifications.titled(title).at(start - 1).body;
        EXPECT_TRUE(body.contains(QStringLiteral("default settings"))) << body.toStdString();
        EXPECT_EQ(copies.filter(QRegularExpression(QRegularExpression::escape(body.section(u' ', -1)) + u'$')).size(), 1)
            << "the notification does not name the copy: " << body.toStdString();
        stopProgram();
    }
    EXPECT_EQ(notifications.titled(title).size(), 2) << "told more than once";
    QList<QByteArray> kept;
    for (const QString& copy : filesIn(settingsFolder(), QStringLiteral("preferences.json.damaged-*")))
        kept << readFile(copy);
    std::sort(kept.begin(), kept.end());
    QList<QByteArray> expected{damaged[0], damaged[1]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected) << "a copy of the user's settings was lost";
}

// A copy kept earlier under the very name the new one would take (two
// damaged files in one second) stays as it was: the new copy takes a name of
// its own. Earlier copies stand under every name the next minute could give,
// so the two always meet, however long the start takes.
TEST_F(DamagedFilesJourney, ACopyAlreadyUnderTheNameANewCopyWouldTakeIsNeverReplaced)
{
    NotificationWatch notifications;
    ASSERT_TRUE(notifications.isWatching());
    const QString settings = settingsFolder() + QStringLiteral("/preferences.json");
    QMap<QString, QByteArray> earlier;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int second = -1; second <= 60; ++second) {
        const QString name = settings + QStringLiteral(".damaged-")
            + now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'Z';
        earlier.insert(name, "{\"ShowInDock\": fal" + QByteArray::number(second));
        ASSERT_NO_FATAL_FAILURE(writeFile(name, earlier.value(name)));
    }
    const QByteArray damaged = "{\"AutoCopyEnabled\": tr";
    ASSERT_NO_FATAL_FAILURE(writeFile(settings, damaged));
    startProgram();
    const QString title = QStringLiteral("Settings Could Not Be Read");
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !notifications.titled(title).isEmpty(); }, 20s))
        << "nothing said about the damaged settings";
    for (auto it = earlier.cbegin(); it != earlier.cend(); ++it)
        EXPECT_EQ(readFile(it.key()), it.value()) << "an earlier copy was replaced: " << it.key().toStdString();
    const QStringList copies = filesIn(settingsFolder(), QStringLiteral("preferences.json.damaged-*"));
    QStringList added;
    for (const QString& copy : copies)
        if (!earlier.contains(copy))
            added << copy;
    ASSERT_EQ(added.size(), 1) << "copies: " << copies.join(", ").toStdString();
    EXPECT_EQ(readFile(added.first()), damaged);
    const QString body = notifications.titled(title).first().body;
    EXPECT_TRUE(body.endsWith(added.first())) << "the notification does not name the new copy: " << body.toStdString();
}

// Damaged note files were set aside, but the notes simply vanished.
TEST_F(DamagedFilesJourney, DamagedNoteFilesAreToldWithWhereTheyAreKept)
{
    NotificationWatch notifications;
    ASSERT_TRUE(notifications.isWatching());
    writePreferences(setUpDone());
    const QStringList names = {QStringLiteral("sticky_notes_open.json"), QStringLiteral("sticky_notes_history.json")};
    for (const QString& name : names)
        writeFile(dataFolder() + u'/' + name, "[{\"text\": \"half a no");
    startReadyProgram();
    const QString title = QStringLiteral("Sticky Notes Could Not Be Read");
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !notifications.titled(title).isEmpty(); }, 20s))
        << "nothing said about the damaged notes";
    // One word for each file, naming where it is kept.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return notifications.titled(title).size() >= names.size(); }, 20s));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QStringList copies = filesIn(dataFolder(), name + QStringLiteral(".damaged-*"));
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(readFile(copies.first()), "[{\"text\": \"half a no");
        int naming = 0;
        for (const NotificationWatch::Notification& told : notifications.titled(title))
            naming += told.body.endsWith(copies.first()) ? 1 : 0;
        EXPECT_EQ(naming, 1) << "the copy is not named once";
    }
    EXPECT_FALSE(TestEnvironment::waitFor([&] { return notifications.titled(title).size() > names.size(); }, 2s))
        << "told twice";
}

// With the newest cache record damaged, Restore Last and Restore All open
// what they can read and say how many captures they could not, naming where
// the damaged record is kept, rather than quietly opening an older capture.
TEST_F(DamagedFilesJourney, RestoringSaysHowManyNewerCapturesCouldNotBeRead)
{
    NotificationWatch notifications;
    ASSERT_TRUE(notifications.isWatching());
    writePreferences(setUpDone());
    const QImage page = TestEnvironment::patternImage(900, 600, 21);
    PictureWindow wallpaper(page, QPoint(150, 120));
    const QRect older(200, 160, 260, 180), newer(560, 360, 300, 200);
    const QString cache = dataFolder() + QStringLiteral("/Cache");
    // One capture: said in the singular, title and all.
    const QString title = QStringLiteral("A Closed Pelloquin Could Not Be Read");
    const struct {
        const char* command;
        std::function<bool()> choose;
        QString restored;  // the log's word for it
    } commands[] = {
        {"Restore Last Closed", [] { return pressKeys(QStringLiteral("super+z")); }, QStringLiteral("Restored screenshot: ")},
        {"Restore All Cached", [this] { return chooseTrayMenuItem(QStringLiteral("Restore All Cached")); },
         QStringLiteral("Restored 1 cached screenshots")},
    };
    int starts = 0, closed = 0, told = 0;
    for (const auto& command : commands) {
        SCOPED_TRACE(command.command);
        for (const QString& name : QDir(cache).entryList(QDir::Files))
            QFile::remove(cache + u'/' + name);
        startProgram();
        ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), ++starts));
        const QString olderId = pinAndClose(wallpaper, older, ++closed);
        ASSERT_FALSE(olderId.isEmpty());
        const QString newerId = pinAndClose(wallpaper, newer, ++closed);
        ASSERT_FALSE(newerId.isEmpty());
        stopProgram();
        writeFile(cache + u'/' + newerId + QStringLiteral(".json"), QByteArray("\x01\x02\x03", 3));  // cut short

        const int restoredBefore = logCount(command.restored);
        startProgram();
        ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), ++starts));
        ASSERT_TRUE(command.choose());
        ASSERT_TRUE(waitForLog(command.restored, restoredBefore + 1)) << logText().toStdString();
        EXPECT_TRUE(waitForPixels(older, page, wallpaper.pos())) << "the older capture does not show";
        EXPECT_TRUE(windowCovering(newer).isEmpty()) << "the damaged capture opened";
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return notifications.titled(title).size() > told; }, 20s))
            << "the older capture came back without a word about the newer one";
        screenshot(QStringLiteral("restored-older"));
        const QString body = notifications.titled(title).at(told++).body;
        EXPECT_TRUE(body.contains(QStringLiteral("1 closed Pelloquin could not be read."))) << body.toStdString();
        const QStringList copies = filesIn(cache, newerId + QStringLiteral(".json.damaged-*"));
        ASSERT_EQ(copies.size(), 1);
        // As read: the marks that only keep the path on one line are not.
        QString read = body;
        read.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
        EXPECT_TRUE(read.contains(copies.first())) << body.toStdString();
        stopProgram();
    }
}

// The notice of damaged notes in each of the ten languages, from a start in
// that language: its own title, and the path where the file is kept in
// order. A notification draws its body in the language's direction, so in
// Arabic the path is embedded left to right, or its slashes move to the
// other end.
TEST_F(DamagedFilesJourney, DamagedNotesAreToldInEveryLanguageWithTheirPathInOrder)
{
    NotificationWatch notifications;
    ASSERT_TRUE(notifications.isWatching());
    const QString shots = qEnvironmentVariable("PELLOQUIN_JOURNEY_SHOTS");
    int told = 0;
    QStringList keptBefore;
    for (const char* code : {"en", "de", "fr", "es", "pt", "ru", "ar", "hi", "ja", "zh-Hans"}) {
        SCOPED_TRACE(code);
        QFile strings(TestEnvironment::sourceDir() + QStringLiteral("/resources/strings/%1.json").arg(QLatin1String(code)));
        ASSERT_TRUE(strings.open(QIODevice::ReadOnly));
        const QString title = QJsonDocument::fromJson(strings.readAll()).object().value("notification_damaged_notes_title").toString();
        ASSERT_FALSE(title.isEmpty());
        QJsonObject preferences = setUpDone();
        preferences.insert(QStringLiteral("AppLanguage"), QLatin1String(code));
        writePreferences(preferences);
        writeFile(dataFolder() + QStringLiteral("/sticky_notes_open.json"), "[{\"text\": \"half a no");
        startReadyProgram();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return notifications.titled(title).size() == 1; }, 20s))
            << "no notice titled " << title.toStdString();
        ++told;
        const QString body = notifications.titled(title).first().body;
        QStringList copies = filesIn(dataFolder(), QStringLiteral("sticky_notes_open.json.damaged-*"));
        for (const QString& earlier : std::as_const(keptBefore))
            copies.removeAll(earlier);
        ASSERT_EQ(copies.size(), 1);
        keptBefore << copies.first();
        const QString path = QString(code) == "ar" ? QChar(0x202A) + copies.first() + QChar(0x202C) : copies.first();
        EXPECT_TRUE(body.contains(path)) << body.toStdString();
        if (!shots.isEmpty() && QDir().mkpath(shots) && TestEnvironment::waitFor([] {
                return TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"count", "displayed"}).trimmed().toInt() > 0;
            }, 3s)) {
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            QGuiApplication::primaryScreen()
                ->grabWindow(0, screen.right() - 560, screen.top(), 560, 180)
                .save(QStringLiteral("%1/%2-notification.png").arg(shots, QLatin1String(code)));
        }
        TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"close-all"});
        stopProgram();
    }
    EXPECT_EQ(told, 10);
}
