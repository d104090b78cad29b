// Small files are replaced whole or not at all. On a full disk every store
// keeps its earlier file byte for byte and says why where it reports
// failures; QSaveFile on Qt 6.4 once replaced them with empty files and
// called that a success.
#include "Platform/SafeFile.h"

#include "Annotation/StickyNoteHistoryStore.h"
#include "Cache/CacheManager.h"
#include "Core/AppSettings.h"
#include "Core/Logger.h"
#include "Export/ExportManager.h"
#include "Platform/LoginItem.h"
#include "Platform/PreferencesStore.h"
#include "Utilities/LocalCrashReportClient.h"
#include "Utilities/SecurityScopedBookmarkManager.h"
#include "support/FullDisk.h"
#include "support/ScriptedAlert.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString noSpace = QStringLiteral("No space left on device");

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString logText()
{
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

ClosedNote note(const QByteArray& text)
{
    return ClosedNote(text, QStringLiteral("#FFEB3B"), GlobalRect(10, 20, 220, 180),
                      QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc()));
}

CaptureMetadata captureRecord(const QUuid& id, int secondsAfterNoon)
{
    return CaptureMetadata(id, GlobalRect(100, 200, 64, 40), 1,
                           QDateTime(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc()).addSecs(secondsAfterNoon), 1.0,
                           1.0, std::nullopt, {});
}

}  // namespace

TEST(SafeFile, ReplacesWholeKeepsPermissionsAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.json"));

    ASSERT_TRUE(SafeFile::write(path, "first", SafeFile::Access::userOnly));
    EXPECT_EQ(bytesOf(path), QByteArray("first"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A file the user opened up keeps its mode when replaced.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    const QByteArray large(300 * 1024, 'n');
    ASSERT_TRUE(SafeFile::write(path, large, SafeFile::Access::userOnly));
    EXPECT_EQ(bytesOf(path), large);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("notes.json")});

    // A folder that is gone: the reason, and nothing written.
    const Result<QString> nowhere = SafeFile::write(dir.filePath(QStringLiteral("gone/notes.json")), "x", SafeFile::Access::shared);
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error(), QStringLiteral("No such file or directory"));
}

// Each store's earlier file is written while there is room, then the disk is
// filled and every store saves again: each file must be as it was, no
// temporary file may stay, and each store must tell of the full disk where
// it reports failures (its return, its log line, the export alert, the
// cache's handler that feeds the alert).
TEST(SafeFile, OnAFullDiskEveryStoreKeepsItsEarlierFileAndSaysWhy)
{
    FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    const QString root = disk.path();

    // Notes: the history and the open notes share their store.
    StickyNoteHistoryStore notes(QString::fromLatin1(StickyNoteHistoryStore::openNotesFileName), root + "/notes");
    ASSERT_TRUE(notes.save({note("{\\rtf1 what I typed}")}));

    auto preferences = std::make_unique<PreferencesStore>(root + "/config/preferences.json");
    preferences->set(QStringLiteral("captureSound"), QStringLiteral("Glass"));
    ASSERT_EQ(PreferencesStore(preferences->filePath()).string(QStringLiteral("captureSound")), QStringLiteral("Glass"));

    ASSERT_TRUE(QDir().mkpath(root + "/autostart"));
    ASSERT_TRUE(LoginItem(root + "/autostart", QStringLiteral("/opt/old/pelloquin")).registerEntry());

    LocalCrashReportClient monitoring(root + "/logs/monitoring-events.json", [](const QUrl&, const QByteArray&) {});
    ASSERT_TRUE(QDir().mkpath(root + "/logs"));
    monitoring.captureError({QStringLiteral("first"), 1, QStringLiteral("first event")}, {});
    ASSERT_TRUE(QFileInfo::exists(root + "/logs/monitoring-events.json"));

    CacheDisk cacheDisk;
    CacheManager cache(root + "/Cache", cacheDisk);
    const SymmetricKey key = SymmetricKey::generate();
    const QUuid captureID = QUuid::createUuid();
    QStringList cacheReasons;
    cache.setWriteFailureHandler([&](const CacheEntry&, const QString& reason) { cacheReasons << reason; });
    cache.save(captureRecord(captureID, 0), TestEnvironment::patternImage(64, 40, 1), key);
    cache.waitForPendingWrites();
    ASSERT_TRUE(cacheReasons.isEmpty());

    QTemporaryDir settingsFolder;
    PreferencesStore exportPreferences{settingsFolder.filePath("preferences.json")};
    AppSettings settings{exportPreferences};
    SecurityScopedBookmarkManager bookmarks{settings};
    ExportManager exporter{bookmarks, settings};
    ScriptedAlert alerts;
    const QString exported = root + "/exports/capture.png";
    ASSERT_TRUE(QDir().mkpath(root + "/exports"));
    ASSERT_TRUE(SafeFile::write(exported, "an earlier export", SafeFile::Access::shared));

    const QStringList files = {notes.filePath(), preferences->filePath(), root + "/autostart/pelloquin.desktop",
                               root + "/logs/monitoring-events.json", root + "/Cache/" + captureID.toString(QUuid::WithoutBraces).toUpper() + ".json",
                               root + "/Cache/" + captureID.toString(QUuid::WithoutBraces).toUpper() + ".png", exported};
    QList<QByteArray> before;
    for (const QString& file : files)
        before << bytesOf(file);
    QHash<QString, QStringList> listed;
    for (const QString& folder : {"/notes", "/config", "/autostart", "/logs", "/Cache", "/exports"})
        listed.insert(folder, namesIn(root + folder));

    ASSERT_TRUE(disk.fill());
    const qsizetype logStart = logText().size();

    EXPECT_FALSE(notes.save({note("{\\rtf1 what I typed}"), note("{\\rtf1 more}")}));

    preferences->set(QStringLiteral("captureSound"), QStringLiteral("Pop"));
    EXPECT_EQ(PreferencesStore(preferences->filePath()).string(QStringLiteral("captureSound")), QStringLiteral("Glass"));

    const Result<QString> entry = LoginItem(root + "/autostart", QStringLiteral("/opt/new/pelloquin")).registerEntry();
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error(), noSpace);

    monitoring.captureError({QStringLiteral("second"), 2, QStringLiteral("second event")}, {});

    cache.save(captureRecord(captureID, 60), TestEnvironment::patternImage(64, 40, 2), key);
    cache.waitForPendingWrites();
    ASSERT_EQ(cacheReasons.size(), 1);
    EXPECT_TRUE(cacheReasons.first().contains(noSpace)) << cacheReasons.first().toStdString();

    std::optional<bool> exportedOK;
    exporter.exportToFile(ExportCapture{TestEnvironment::patternImage(200, 120, 3), {}, 1.0, 1.0}, exported,
                          [&](bool ok) { exportedOK = ok; });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return exportedOK.has_value(); }));
    EXPECT_FALSE(*exportedOK);
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_TRUE(alerts.last().informativeText.contains(noSpace)) << alerts.last().informativeText.toStdString();

    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(bytesOf(files.at(i)), before.at(i)) << files.at(i).toStdString();
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        EXPECT_EQ(namesIn(root + it.key()), it.value()) << it.key().toStdString();

    const QStringList logged = logText().mid(logStart).split(QLatin1Char('\n'));
    for (const char* says : {"[StickyNoteManager] Error saving history: ", "Cannot write preferences to ",
                             "Cannot keep the local copy of a monitoring event in ", "Failed to save cache image: "}) {
        const bool told = std::any_of(logged.begin(), logged.end(), [&](const QString& line) {
            return line.contains(QLatin1String(says)) && line.contains(noSpace);
        });
        EXPECT_TRUE(told) << says;
    }

    // What stayed on disk is what a later start reads.
    disk.empty();
    EXPECT_EQ(notes.load().size(), 1);
    EXPECT_EQ(PreferencesStore(preferences->filePath()).string(QStringLiteral("captureSound")), QStringLiteral("Glass"));
    CacheManager later(root + "/Cache", cacheDisk);
    const std::optional<CacheEntry> restored = later.restore(captureID, key);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->metadata.timestamp, captureRecord(captureID, 0).timestamp);
}

// A settings window changes a setting at every step of a slider or every key
// in a field: on a full disk the preferences tell their owner of the first
// failed write of a run, with the reason, not of each one; a write that works
// ends the run.
TEST(SafeFile, APreferencesStoreTellsOfTheFirstFailedWriteOfARun)
{
    FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    PreferencesStore preferences(disk.path() + "/config/preferences.json");
    QStringList told;
    preferences.setWriteFailureHandler([&](const QString& reason) { told << reason; });
    preferences.set(QStringLiteral("DefaultOpacity"), 0.2);
    const auto onDisk = [&] { return PreferencesStore(preferences.filePath()).doubleValue(QStringLiteral("DefaultOpacity")); };
    ASSERT_EQ(onDisk(), 0.2);
    double written = 0.2;

    struct Step {
        bool full;
        double value;
        int toldSoFar;
    };
    const Step steps[] = {{true, 0.3, 1}, {true, 0.4, 1}, {true, 0.5, 1}, {false, 0.6, 1}, {true, 0.7, 2}, {true, 0.8, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        if (step.full)
            ASSERT_TRUE(disk.fill());
        else
            disk.empty();
        preferences.set(QStringLiteral("DefaultOpacity"), step.value);
        if (!step.full)
            written = step.value;
        EXPECT_EQ(onDisk(), written) << "what the disk holds";
        EXPECT_EQ(told.size(), step.toldSoFar);
        EXPECT_EQ(preferences.doubleValue(QStringLiteral("DefaultOpacity")), step.value) << "the change holds in memory";
    }
    for (const QString& reason : told)
        EXPECT_EQ(reason, noSpace);
}
