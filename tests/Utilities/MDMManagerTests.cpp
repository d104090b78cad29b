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

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Action = MDMManager::MDMAction;

// Writes `contents` as the managed configuration under the config folder `dir`.
void placeManagedFile(const QString& dir, const QByteArray& contents)
{
    // The managed name can contain folders of its own, so the file's parent is created first.
    const QString path = QDir(dir).filePath(MDMManager::managedFileName());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    file.close();
    // As an administrator installs it, whatever the umask: only the owner writes.
    const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ReadUser;
    const auto folder = readable | QFile::WriteOwner | QFile::WriteUser | QFile::ExeOwner | QFile::ExeGroup |
                        QFile::ExeOther | QFile::ExeUser;
    // setPermissions() replaces the whole mode: 0644 for the file and 0755 for the two folders
    // above it. A write bit that an earlier case added for group or others is therefore gone after
    // the next call.
    QFile::setPermissions(path, readable | QFile::WriteOwner | QFile::WriteUser);
    QFile::setPermissions(QFileInfo(path).path(), folder);
    QFile::setPermissions(QFileInfo(QFileInfo(path).path()).path(), folder);
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// The test's system config folder, as the shared test main set it up.
QString systemConfigDir()
{
    // An empty string when there is no config folder at all; the first test asserts that this is
    // not so.
    return XdgPaths::configDirs().value(0);
}

// Counts over the whole log, which all tests in this process share, so callers compare a count
// taken before with one taken after. Waiting first matters because log lines are written in the
// background; a log that cannot be opened counts as zero.
int logCount(const QString& text)
{
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromUtf8(file.readAll()).count(text);
}

// Every file and folder counts as root's; their permission bits still decide.
const ProtectedFile administrator([](const QString&) { return 0u; });

class MDMManagerTest : public ::testing::Test {
protected:
    // The system config folder is shared, so a file left there would be policy for the tests that
    // follow. Removing a file that is not there does no harm.
    void TearDown() override { QFile::remove(QDir(systemConfigDir()).filePath(MDMManager::managedFileName())); }

    PreferencesStore store{QString()};  // in memory
};

}  // namespace

TEST_F(MDMManagerTest, MirrorsTheManagedFileFromTheSystemConfigFolders)
{
    ASSERT_FALSE(systemConfigDir().isEmpty());
    placeManagedFile(systemConfigDir(), json({{"DisableOCR", true}, {"RequireAutoCopy", true}, {"SiteName", "HQ"}}));
    const int loadedBefore = logCount("Loaded MDM configuration");

    MDMManager manager(store, XdgPaths::configDirs(), administrator);

    // Only DisableOCR restricts anything here. An action whose Disable entry is missing is
    // allowed, and RequireAutoCopy does not affect copying.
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

    MDMManager manager(store, {empty.path(), first.path(), second.path()}, administrator);

    // The search passes over the empty folder and stops at the first file. Files are not merged,
    // so DisableExport from the second one has no effect.
    EXPECT_FALSE(manager.isActionAllowed(Action::copy));
    EXPECT_TRUE(manager.isActionAllowed(Action::export_));
}

TEST_F(MDMManagerTest, WithoutAFileNothingIsWrittenOrLogged)
{
    QTemporaryDir empty;
    const int loadedBefore = logCount("Loaded MDM configuration");

    // The list also holds an empty folder name, which has to be passed over like a folder without
    // the file.
    MDMManager manager(store, {empty.path(), QString()}, administrator);

    EXPECT_TRUE(manager.isActionAllowed(Action::ocr));
    // An invalid QVariant means that the key is absent, which a plain false would not show.
    EXPECT_FALSE(store.object(MDMManager::mirroredKey("DisableOCR")).isValid());
    EXPECT_EQ(logCount("Loaded MDM configuration"), loadedBefore);
}

TEST_F(MDMManagerTest, AMalformedFileIsIgnoredWithALogLine)
{
    QTemporaryDir dir;
    placeManagedFile(dir.path(), json({{"DisableOCR", true}}));
    // Built only for its constructor, which mirrors DisableOCR into the store. That is the policy
    // each broken file below must leave standing.
    MDMManager(store, {dir.path()}, administrator);

    // An object cut short, valid JSON that is not an object, and an empty file. The first says
    // false before it breaks off, so a reader that kept what it had parsed so far would lift the
    // restriction.
    for (const QByteArray contents : {QByteArray("{\"DisableOCR\": false,"), QByteArray("[1, 2]"), QByteArray()}) {
        placeManagedFile(dir.path(), contents);
        const int ignoredBefore = logCount("Ignoring malformed managed configuration");
        const int loadedBefore = logCount("Loaded MDM configuration");

        MDMManager manager(store, {dir.path()}, administrator);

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
    EXPECT_FALSE(MDMManager(store, {dir.path()}, administrator).isActionAllowed(Action::ocr));

    // DisableOCR dropped from the file, DisableCopy added.
    placeManagedFile(dir.path(), json({{"DisableCopy", true}}));
    // Loading replaces the mirrored set instead of adding to it: DisableOCR and SiteName go
    // because the new file lacks them.
    MDMManager later(store, {dir.path()}, administrator);
    EXPECT_TRUE(later.isActionAllowed(Action::ocr));
    EXPECT_FALSE(later.isActionAllowed(Action::copy));
    EXPECT_FALSE(store.object(MDMManager::mirroredKey("SiteName")).isValid());

    // A broken file keeps the last good policy rather than lifting it.
    placeManagedFile(dir.path(), "{\"DisableCopy\": fal");
    EXPECT_FALSE(MDMManager(store, {dir.path()}, administrator).isActionAllowed(Action::copy));

    // The whole file removed: nothing of it applies any more.
    QTemporaryDir gone;
    MDMManager afterRemoval(store, {gone.path()}, administrator);
    EXPECT_TRUE(afterRemoval.isActionAllowed(Action::copy));
    EXPECT_TRUE(afterRemoval.isActionAllowed(Action::ocr));
    // A missing file clears the mirror, while a broken one keeps it. Walking all stored keys also
    // finds leftovers that no getter reads.
    for (const QString& key : store.storedKeys())
        EXPECT_FALSE(key.startsWith("com.pelloquin.app.managed.")) << key.toStdString();
    EXPECT_TRUE(store.boolValue("AutoCopy"));
}

TEST_F(MDMManagerTest, CacheAgeIsAtLeastOneDayElseTwo)
{
    // A number below 1 is not raised to 1 but replaced by the default, so 0 and -5 both give 2, as
    // do text and a missing entry.
    const struct { QJsonValue value; qint64 days; } cases[] = {
        {30, 30}, {1, 1}, {0, 2}, {-5, 2}, {QJsonValue::Undefined, 2}, {"soon", 2},
    };
    for (const auto& c : cases) {
        PreferencesStore fresh{QString()};
        QTemporaryDir dir;
        QJsonObject config;
        // An undefined value leaves the entry out, and the file is then an empty object, which is
        // still a valid configuration.
        if (!c.value.isUndefined())
            config.insert("MaxCacheAgeDays", c.value);
        placeManagedFile(dir.path(), json(config));
        EXPECT_EQ(MDMManager(fresh, {dir.path()}, administrator).maxCacheAgeDays(), c.days) << c.value.toVariant().toString().toStdString();
    }
}

TEST_F(MDMManagerTest, ExportFormatsAreComparedUpperCasedAgainstTheListAsWritten)
{
    // Only the requested format is upper-cased. "png" becomes "PNG", which matches a listed "PNG"
    // but not a listed "png". An empty list restricts nothing, just like a missing one.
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
        EXPECT_EQ(MDMManager(fresh, {dir.path()}, administrator).isExportFormatAllowed(c.format), c.allowed)
            << QJsonDocument(QJsonObject{{"list", c.list}}).toJson(QJsonDocument::Compact).toStdString() << " " << c.format;
    }
}

TEST_F(MDMManagerTest, PolicyGettersReadTheirMirroredKeys)
{
    QTemporaryDir dir;
    placeManagedFile(dir.path(), json({{"DisableExport", true}, {"DisableAnnotations", true},
                                       {"AuditLoggingRequired", true}, {"EnforceWatermark", true},
                                       {"WatermarkText", "Confidential"}}));
    MDMManager manager(store, {dir.path()}, administrator);
    EXPECT_TRUE(manager.isExportDisabled());
    EXPECT_TRUE(manager.areAnnotationsDisabled());
    EXPECT_TRUE(manager.isAuditLoggingRequired());
    EXPECT_TRUE(manager.isWatermarkEnforced());
    EXPECT_EQ(manager.watermarkText(), "Confidential");
    EXPECT_FALSE(manager.isActionAllowed(Action::export_));
    EXPECT_FALSE(manager.isActionAllowed(Action::annotate));

    PreferencesStore fresh{QString()};
    QTemporaryDir none;
    // With no policy, the watermark text is absent rather than empty, and the empty format list
    // means that every format is allowed.
    MDMManager unmanaged(fresh, {none.path()}, administrator);
    EXPECT_EQ(unmanaged.watermarkText(), std::nullopt);
    EXPECT_FALSE(unmanaged.isWatermarkEnforced());
    EXPECT_TRUE(unmanaged.allowedExportFormats().isEmpty());
}

// A policy file counts only when no ordinary account could have put it there
// or changed it. A file the user can write, listed first, is passed over with
// a log line; the administrator's file further down still applies, so an
// empty file of the user's own lifts nothing.
TEST_F(MDMManagerTest, AFileAnOrdinaryAccountCouldChangeIsNoPolicy)
{
    QTemporaryDir userRoot, adminRoot;
    const QString adminDir = adminRoot.path();
    placeManagedFile(adminDir, json({{"DisableOCR", true}}));
    const QString userDir = userRoot.path();
    const QString userFile = QDir(userDir).filePath(MDMManager::managedFileName());
    // The one entry a case names belongs to an ordinary account (uid 1000);
    // everything else to root.
    QString userOwned;
    // Reads `userOwned` at each call, so a case only has to assign it before the manager is built.
    // The value "-" matches no path: everything is then root's, and only the permission bits can
    // disqualify the file.
    const ProtectedFile ownership([&](const QString& path) { return path == userOwned ? 1000u : 0u; });
    const auto permissions = [](const QString& path, QFile::Permissions add) {
        return QFile::setPermissions(path, QFile::permissions(path) | add);
    };

    // The first three rows change the owner of the file, of its folder and of the config folder
    // above. The others leave root as owner and open up the mode of the file or its folder.
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"the user's own file", [&] { userOwned = userFile; }},
        {"the user's own folder", [&] { userOwned = QFileInfo(userFile).path(); }},
        {"a config folder of the user's", [&] { userOwned = userDir; }},
        {"root's file that the group may write",
         [&] { userOwned = "-"; permissions(userFile, QFile::WriteGroup); }},
        {"root's file that anyone may write", [&] { userOwned = "-"; permissions(userFile, QFile::WriteOther); }},
        {"root's file in a folder anyone may write",
         [&] { userOwned = "-"; permissions(QFileInfo(userFile).path(), QFile::WriteOther | QFile::WriteGroup); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Contradicts the administrator's file both ways, lifting OCR and forbidding copy, so the
        // two checks below show either kind of influence. This must come before plant(), because
        // placing the file resets the modes that plant() loosens.
        placeManagedFile(userDir, json({{"DisableOCR", false}, {"DisableCopy", true}}));
        c.plant();
        PreferencesStore fresh{QString()};
        const int ignoredBefore = logCount("so it is not the administrator's");

        MDMManager manager(fresh, {userDir, adminDir}, ownership);

        EXPECT_FALSE(manager.isActionAllowed(Action::ocr)) << "the user's file lifted the administrator's restriction";
        EXPECT_TRUE(manager.isActionAllowed(Action::copy)) << "the user's file was taken as a policy";
        // Exactly one more line: the user's file is reported, the administrator's is not.
        EXPECT_EQ(logCount("so it is not the administrator's"), ignoredBefore + 1);

        // On its own it is no policy either: nothing is mirrored from it.
        PreferencesStore alone{QString()};
        EXPECT_TRUE(MDMManager(alone, {userDir}, ownership).isActionAllowed(Action::copy));
    }

    // Root's file, in folders only root may write, is the policy.
    userOwned = "-";
    // The counterpart to the cases: the same folder with ordinary modes and root as owner is
    // accepted, so the refusals above came from the owner or the write bits. Placing the file
    // again also takes back the folder bits of the last case.
    placeManagedFile(userDir, json({{"DisableCopy", true}}));
    PreferencesStore fresh{QString()};
    EXPECT_FALSE(MDMManager(fresh, {userDir, adminDir}, ownership).isActionAllowed(Action::copy));
}

// Without a stand-in, ownership is the file system's: a file that an account
// other than root owns is no policy.
TEST_F(MDMManagerTest, ByDefaultOnlyRootsFilesCount)
{
    QTemporaryDir dir;
    placeManagedFile(dir.path(), json({{"DisableCopy", true}}));
    const QString file = QDir(dir.path()).filePath(MDMManager::managedFileName());
    // Run as root, the new file would belong to root and count as a policy, so it is given to
    // another account. For other users it already has an owner who is not root.
    if (::geteuid() == 0)
        ASSERT_EQ(::lchown(QFile::encodeName(file).constData(), 65534, 65534), 0);  // nobody's
    PreferencesStore fresh{QString()};
    EXPECT_TRUE(MDMManager(fresh, {dir.path()}).isActionAllowed(Action::copy));
    // The answer is the reason for refusal, and nullopt means that the path counts as protected.
    EXPECT_EQ(ProtectedFile().whyNotProtected(file), file + " is not owned by root");
    EXPECT_EQ(ProtectedFile().whyNotProtected("/"), std::nullopt);
}

// The administrator's file that cannot be a policy (grown past the cap, turned
// into a link to an endless device or a pipe, a dangling link, a folder) is
// never read whole and keeps the last good policy in force.
TEST_F(MDMManagerTest, AnOversizedOrSpecialFileKeepsTheLastGoodPolicy)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(MDMManager::managedFileName());
    // Clears whatever is at the path before the case puts its own item there. QFile::remove()
    // takes away a file, link or pipe, removeRecursively() a folder; the one that does not fit
    // changes nothing.
    const auto replaceWith = [&](const std::function<bool()>& make) {
        QFile::remove(path);
        QDir(path).removeRecursively();
        return make();
    };
    // Reading /dev/zero never ends, and opening a pipe for reading normally blocks until a writer
    // comes, so a manager that simply read the path would hang here instead of failing a check.
    const struct {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        {"over the cap",
         [&] {
             // Valid JSON that lifts the restriction, padded past the cap.
             QFile file(path);
             if (!file.open(QIODevice::WriteOnly))
                 return false;
             // The spaces alone fill the cap, and the 21 other characters take the text past it.
             // JSON allows blanks before the closing brace, so nothing but the size can refuse
             // this file.
             const QByteArray text = "{\"DisableOCR\": false" + QByteArray(MDMManager::maximumFileBytes, ' ') + "}";
             return file.write(text) == text.size();
         }},
        {"a link to /dev/zero", [&] { return QFile::link("/dev/zero", path); }},
        {"a named pipe", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }},
        {"a dangling link", [&] { return QFile::link(dir.filePath("gone.json"), path); }},
        {"a folder", [&] { return QDir().mkpath(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PreferencesStore fresh{QString()};
        placeManagedFile(dir.path(), json({{"DisableOCR", true}}));
        // The first start puts the good policy into the store. Without it there would be nothing
        // for the second start to keep.
        ASSERT_FALSE(MDMManager(fresh, {dir.path()}, administrator).isActionAllowed(Action::ocr));
        ASSERT_TRUE(replaceWith(c.make));
        const int keptBefore = logCount("the last good policy stays");

        MDMManager later(fresh, {dir.path()}, administrator);

        EXPECT_FALSE(later.isActionAllowed(Action::ocr)) << "the restriction was lifted";
        EXPECT_EQ(logCount("the last good policy stays"), keptBefore + 1);
        // The next round writes a regular file at this path, which a folder would prevent and a
        // leftover link would send elsewhere.
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}
