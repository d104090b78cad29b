#include "Utilities/MDMManager.h"

#include "Core/Logger.h"
#include "Platform/PreferencesStore.h"
#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Action = MDMManager::MDMAction;

// Writes `contents` as the managed configuration under the config folder `dir`.
void placeManagedFile(const QString& dir, const QByteArray& contents)
{
    const QString path = QDir(dir).filePath(MDMManager::managedFileName());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// The test's system config folder, as the shared test main set it up.
QString systemConfigDir()
{
    return XdgPaths::configDirs().value(0);
}

int logCount(const QString& text)
{
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromUtf8(file.readAll()).count(text);
}

class MDMManagerTest : public ::testing::Test {
protected:
    void TearDown() override { QFile::remove(QDir(systemConfigDir()).filePath(MDMManager::managedFileName())); }

    PreferencesStore store{QString()};  // in memory
};

}  // namespace

TEST_F(MDMManagerTest, MirrorsTheManagedFileFromTheSystemConfigFolders)
{
    ASSERT_FALSE(systemConfigDir().isEmpty());
    placeManagedFile(systemConfigDir(), json({{"DisableOCR", true}, {"RequireAutoCopy", true}, {"SiteName", "HQ"}}));
    const int loadedBefore = logCount("Loaded MDM configuration");

    MDMManager manager(store, XdgPaths::configDirs());

    EXPECT_FALSE(manager.isActionAllowed(Action::ocr));
    EXPECT_TRUE(manager.isActionAllowed(Action::export_));
    EXPECT_TRUE(manager.isActionAllowed(Action::copy));
    EXPECT_TRUE(manager.isActionAllowed(Action::annotate));
    // Every entry is mirrored, also those no policy reads.
    EXPECT_TRUE(store.boolValue("com.pelloquin.app.managed.RequireAutoCopy"));
    EXPECT_EQ(store.string("com.pelloquin.app.managed.SiteName"), "HQ");
    EXPECT_EQ(logCount("Loaded MDM configuration"), loadedBefore + 1);
}

TEST_F(MDMManagerTest, TheFirstConfigFolderHoldingTheFileWins)
{
    QTemporaryDir empty, first, second;
    placeManagedFile(first.path(), json({{"DisableCopy", true}}));
    placeManagedFile(second.path(), json({{"DisableExport", true}}));

    MDMManager manager(store, {empty.path(), first.path(), second.path()});

    EXPECT_FALSE(manager.isActionAllowed(Action::copy));
    EXPECT_TRUE(manager.isActionAllowed(Action::export_));
}

TEST_F(MDMManagerTest, WithoutAFileNothingIsWrittenOrLogged)
{
    QTemporaryDir empty;
    const int loadedBefore = logCount("Loaded MDM configuration");

    MDMManager manager(store, {empty.path(), QString()});

    EXPECT_TRUE(manager.isActionAllowed(Action::ocr));
    EXPECT_FALSE(store.object(MDMManager::mirroredKey("DisableOCR")).isValid());
    EXPECT_EQ(logCount("Loaded MDM configuration"), loadedBefore);
}

TEST_F(MDMManagerTest, AMalformedFileIsIgnoredWithALogLine)
{
    QTemporaryDir dir;
    placeManagedFile(dir.path(), json({{"DisableOCR", true}}));
    MDMManager(store, {dir.path()});

    for (const QByteArray contents : {QByteArray("{\"DisableOCR\": false,"), QByteArray("[1, 2]"), QByteArray()}) {
        placeManagedFile(dir.path(), contents);
        const int ignoredBefore = logCount("Ignoring malformed managed configuration");
        const int loadedBefore = logCount("Loaded MDM configuration");

        MDMManager manager(store, {dir.path()});

        EXPECT_FALSE(manager.isActionAllowed(Action::ocr)) << contents.toStdString();
        EXPECT_EQ(logCount("Ignoring malformed managed configuration"), ignoredBefore + 1) << contents.toStdString();
        EXPECT_EQ(logCount("Loaded MDM configuration"), loadedBefore);
    }
}

TEST_F(MDMManagerTest, AWithdrawnPolicyStopsApplyingAtTheNextStart)
{
    QTemporaryDir dir;
    placeManagedFile(dir.path(), json({{"DisableOCR", true}, {"SiteName", "HQ"}}));
    store.set("AutoCopy", true);  // the user's own preference, never touched
    EXPECT_FALSE(MDMManager(store, {dir.path()}).isActionAllowed(Action::ocr));

    // DisableOCR dropped from the file, DisableCopy added.
    placeManagedFile(dir.path(), json({{"DisableCopy", true}}));
    MDMManager later(store, {dir.path()});
    EXPECT_TRUE(later.isActionAllowed(Action::ocr));
    EXPECT_FALSE(later.isActionAllowed(Action::copy));
    EXPECT_FALSE(store.object(MDMManager::mirroredKey("SiteName")).isValid());

    // A broken file keeps the last good policy rather than lifting it.
    placeManagedFile(dir.path(), "{\"DisableCopy\": fal");
    EXPECT_FALSE(MDMManager(store, {dir.path()}).isActionAllowed(Action::copy));

    // The whole file removed: nothing of it applies any more.
    QTemporaryDir gone;
    MDMManager afterRemoval(store, {gone.path()});
    EXPECT_TRUE(afterRemoval.isActionAllowed(Action::copy));
    EXPECT_TRUE(afterRemoval.isActionAllowed(Action::ocr));
    for (const QString& key : store.storedKeys())
        EXPECT_FALSE(key.startsWith("com.pelloquin.app.managed.")) << key.toStdString();
    EXPECT_TRUE(store.boolValue("AutoCopy"));
}

TEST_F(MDMManagerTest, CacheAgeIsAtLeastOneDayElseTwo)
{
    const struct { QJsonValue value; qint64 days; } cases[] = {
        {30, 30}, {1, 1}, {0, 2}, {-5, 2}, {QJsonValue::Undefined, 2}, {"soon", 2},
    };
    for (const auto& c : cases) {
        PreferencesStore fresh{QString()};
        QTemporaryDir dir;
        QJsonObject config;
        if (!c.value.isUndefined())
            config.insert("MaxCacheAgeDays", c.value);
        placeManagedFile(dir.path(), json(config));
        EXPECT_EQ(MDMManager(fresh, {dir.path()}).maxCacheAgeDays(), c.days) << c.value.toVariant().toString().toStdString();
    }
}

TEST_F(MDMManagerTest, ExportFormatsAreComparedUpperCasedAgainstTheListAsWritten)
{
    const struct { QJsonValue list; const char* format; bool allowed; } cases[] = {
        {QJsonValue::Undefined, "pdf", true},
        {QJsonArray{"PNG"}, "png", true},
        {QJsonArray{"PNG"}, "Png", true},
        {QJsonArray{"PNG"}, "PNG", true},
        {QJsonArray{"PNG"}, "jpg", false},
        {QJsonArray{"png"}, "png", false},
        {QJsonArray{"PNG", "PDF"}, "pdf", true},
        {QJsonArray{}, "tiff", true},
        {"PNG", "jpg", true},  // not a list: no restriction
    };
    for (const auto& c : cases) {
        PreferencesStore fresh{QString()};
        QTemporaryDir dir;
        QJsonObject config;
        if (!c.list.isUndefined())
            config.insert("AllowedExportFormats", c.list);
        placeManagedFile(dir.path(), json(config));
        EXPECT_EQ(MDMManager(fresh, {dir.path()}).isExportFormatAllowed(c.format), c.allowed)
            << QJsonDocument(QJsonObject{{"list", c.list}}).toJson(QJsonDocument::Compact).toStdString() << " " << c.format;
    }
}

TEST_F(MDMManagerTest, PolicyGettersReadTheirMirroredKeys)
{
    QTemporaryDir dir;
    placeManagedFile(dir.path(), json({{"DisableExport", true}, {"DisableAnnotations", true},
                                       {"AuditLoggingRequired", true}, {"EnforceWatermark", true},
                                       {"WatermarkText", "Confidential"}}));
    MDMManager manager(store, {dir.path()});
    EXPECT_TRUE(manager.isExportDisabled());
    EXPECT_TRUE(manager.areAnnotationsDisabled());
    EXPECT_TRUE(manager.isAuditLoggingRequired());
    EXPECT_TRUE(manager.isWatermarkEnforced());
    EXPECT_EQ(manager.watermarkText(), "Confidential");
    EXPECT_FALSE(manager.isActionAllowed(Action::export_));
    EXPECT_FALSE(manager.isActionAllowed(Action::annotate));

    PreferencesStore fresh{QString()};
    QTemporaryDir none;
    MDMManager unmanaged(fresh, {none.path()});
    EXPECT_EQ(unmanaged.watermarkText(), std::nullopt);
    EXPECT_FALSE(unmanaged.isWatermarkEnforced());
    EXPECT_TRUE(unmanaged.allowedExportFormats().isEmpty());
}
