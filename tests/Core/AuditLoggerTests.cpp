/*
 * Pins down the audit log: the exact text of its lines, its rotation into archives, and how it
 * copes with many threads, a full disk and line breaks inside fields. Tests construct an
 * AuditLogger on a folder of their own, call its log methods, then call waitForPendingWrites
 * before reading the file, because entries are written in the background. A fixed clock makes both
 * the timestamps and the archive names predictable, which allows whole lines and exact file names
 * to be compared. Rotation tests plant an oversized audit.log before construction, since
 * constructing the logger is enough to start a rotation.
 */
#include "Core/AuditLogger.h"
#include "Platform/XdgPaths.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The same number shows up in two forms: as the ISO time at the start of a line and as plain
// seconds in an archive name, audit-1738332309.log.
constexpr qint64 fixedSeconds = 1738332309;  // 2025-01-31T14:05:09Z
// Written here in lower case with braces, while log lines are expected to carry it in upper case
// without them.
const QUuid captureID("{5f0c2b7e-8a41-4c3d-9e6b-21d7a0f4c9b3}");

QDateTime fixedClock() { return QDateTime::fromSecsSinceEpoch(fixedSeconds, Qt::UTC); }

// A missing file and an empty one both give an empty result, so tests that care about existence
// ask QFileInfo instead.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT macros need a function returning void, and a failure leaves just this helper: the test is
// marked as failed but its caller carries on. WriteOnly also empties a file that already exists.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

class AuditLoggerTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.path() + "/" + name; }
    QTemporaryDir dir_;
};

}  // namespace

TEST(AuditEventType, RawValuesRoundTrip)
{
    using T = AuditLogger::EventType;
    // These strings are what ends up in log files, so changing one would make existing entries
    // unreadable by name. Matching is exact: "copy" fails on case and "APPLAUNCH" on the missing
    // underscore.
    const struct { T type; const char* raw; } cases[] = {
        {T::capture, "CAPTURE"}, {T::save, "SAVE"}, {T::copy, "COPY"}, {T::restore, "RESTORE"},
        {T::delete_, "DELETE"}, {T::export_, "EXPORT"}, {T::appLaunch, "APP_LAUNCH"},
        {T::appTerminate, "APP_TERMINATE"}, {T::failure, "FAILURE"}, {T::crash, "CRASH"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toString(c.type), QLatin1String(c.raw));
        EXPECT_EQ(auditEventTypeFromString(QLatin1String(c.raw)), c.type);
    }
    EXPECT_EQ(auditEventTypeFromString("copy"), std::nullopt);
    EXPECT_EQ(auditEventTypeFromString("APPLAUNCH"), std::nullopt);
}

TEST_F(AuditLoggerTest, EveryOperationWritesItsLine)
{
    using T = AuditLogger::EventType;
    AuditLogger audit(dir_.path(), fixedClock);
    // A size of 800.9 by 600.2 is cut to 800 and 600, and keys come out alphabetically, height
    // before width. A missing user info prints nothing, while an empty one prints {}. Empty
    // details still keep their separating space, hence the trailing space after APP_TERMINATE and
    // the two spaces before {k=v}. A missing exception reason reads Unknown, and stack frames are
    // joined with a bar.
    const struct { std::function<void()> call; const char* line; } cases[] = {
        {[&] { audit.logCopy(captureID); },
         "[2025-01-31T14:05:09Z] [COPY] [ID:5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3] Screenshot copied to clipboard"},
        {[&] { audit.log(T::copy, "Text copied via selection", captureID, AuditLogger::UserInfo{{"textLength", "42"}}); },
         "[2025-01-31T14:05:09Z] [COPY] [ID:5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3] Text copied via selection "
         "{textLength=42}"},
        {[&] { audit.logCapture(captureID, QSizeF(800.9, 600.2)); },
         "[2025-01-31T14:05:09Z] [CAPTURE] [ID:5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3] Screenshot captured "
         "{height=600, width=800}"},
        {[&] { audit.logSave(captureID, "/home/ann/Pictures/a b.png", "png"); },
         "[2025-01-31T14:05:09Z] [SAVE] [ID:5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3] Screenshot saved to "
         "/home/ann/Pictures/a b.png {format=png}"},
        {[&] { audit.logExport(captureID, "PDF"); },
         "[2025-01-31T14:05:09Z] [EXPORT] [ID:5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3] Screenshot exported "
         "{destination=PDF}"},
        {[&] { audit.logFailure("save", "Disk full"); },
         "[2025-01-31T14:05:09Z] [FAILURE] Action failed: save {error=Disk full}"},
        {[&] { audit.logCrash(AuditLogger::ExceptionInfo{"std::bad_alloc", std::nullopt, {"0 main", "1 start"}}); },
         "[2025-01-31T14:05:09Z] [CRASH] App Crashed {name=std::bad_alloc, reason=Unknown, stack=0 main|1 start}"},
        {[&] { audit.logCrash("Signal 11\nat frame 3"); }, "[2025-01-31T14:05:09Z] [CRASH] Signal 11\n  at frame 3"},
        {[&] { audit.log(T::restore, "x", std::nullopt, AuditLogger::UserInfo{}); },
         "[2025-01-31T14:05:09Z] [RESTORE] x {}"},
        {[&] { audit.log(T::appTerminate, ""); }, "[2025-01-31T14:05:09Z] [APP_TERMINATE] "},
        {[&] { audit.log(T::delete_, "", captureID, AuditLogger::UserInfo{{"k", "v"}}); },
         "[2025-01-31T14:05:09Z] [DELETE] [ID:5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3]  {k=v}"},
    };
    // The rows are added up so that the file can be compared as a whole, which also catches extra
    // lines, lost lines and a changed order.
    QByteArray expected;
    for (const auto& c : cases) {
        c.call();
        expected += QByteArray(c.line) + "\n";
    }
    audit.waitForPendingWrites();
    EXPECT_EQ(readFile(audit.logPath()), expected);
    EXPECT_EQ(audit.getLogSize(), expected.size());
}

TEST_F(AuditLoggerTest, FirstEntryCreatesAUserOnlyFileInAUserOnlyFolder)
{
    const QString folder = dir_.path() + "/data/Pelloquin";
    AuditLogger audit(folder, fixedClock);
    // A log that does not exist yet has size 0. Constructing the logger leaves no file behind
    // here; the first entry creates it, along with both missing folder levels.
    EXPECT_EQ(audit.getLogSize(), 0);
    EXPECT_FALSE(QFileInfo::exists(audit.logPath()));
    audit.logCopy(captureID);
    audit.waitForPendingWrites();
    EXPECT_EQ(audit.logPath(), folder + "/audit.log");
    EXPECT_GT(audit.getLogSize(), 0);
    // These bits cover reading and writing by anyone but the owner. A result of 0 means none of
    // them is set, whatever the owner's own bits are.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFileInfo(audit.logPath()).permissions() & others, 0);
    EXPECT_EQ(QFileInfo(folder).permissions() & others, 0);
}

TEST_F(AuditLoggerTest, ArchivesOnlyAFileLargerThanTenMebibytes)
{
    // The limit itself is still allowed: at exactly the threshold the entry is appended, and one
    // byte more starts a rotation.
    for (const qint64 size : {AuditLogger::rotationThresholdBytes, AuditLogger::rotationThresholdBytes + 1}) {
        // Each size gets a folder of its own, so that the second round does not find the log left
        // by the first.
        QTemporaryDir dir;
        // The final newline matters: a file ending inside a line would get an extra one before the
        // next entry, and the check at offset size below would be off by a byte.
        const QByteArray earlier = QByteArray(size - 1, 'a') + '\n';
        writeFile(dir.path() + "/audit.log", earlier);
        AuditLogger audit(dir.path(), fixedClock);
        audit.logCopy(captureID);
        audit.waitForPendingWrites();
        const QString archive = dir.path() + QStringLiteral("/audit-%1.log").arg(fixedSeconds);
        const QList<QByteArray> lines = readFile(audit.logPath()).split('\n');
        if (size == AuditLogger::rotationThresholdBytes) {
            EXPECT_FALSE(QFileInfo::exists(archive));
            const QByteArray current = readFile(audit.logPath());
            EXPECT_TRUE(current.startsWith(earlier));
            EXPECT_TRUE(current.mid(size).startsWith("[2025-01-31T14:05:09Z] [COPY]"));
        } else {
            // An unchanged size shows that the old log went into the archive whole and that
            // nothing was appended to it on the way.
            EXPECT_EQ(QFileInfo(archive).size(), size);
            // Splitting text that ends in a newline yields an empty last element, so two entries
            // give three. The assertion protects the two index accesses below.
            ASSERT_GE(lines.size(), 2);
            // The rotation note opens the new file, ahead of the entry that was logged after
            // construction.
            EXPECT_EQ(lines[0], "[2025-01-31T14:05:09Z] [APP_LAUNCH] Audit log rotated");
            EXPECT_TRUE(lines[1].startsWith("[2025-01-31T14:05:09Z] [COPY]"));
        }
    }
}

TEST_F(AuditLoggerTest, ATakenArchiveNameLeavesTheCurrentFileGrowing)
{
    writeFile(path("audit.log"), QByteArray(AuditLogger::rotationThresholdBytes + 1, 'a'));
    const QString archive = path(QStringLiteral("audit-%1.log").arg(fixedSeconds));
    // The fixed clock makes the archive name known in advance, so the collision can be staged. A
    // rename that replaced its target would destroy this text.
    writeFile(archive, "another process rotated this second\n");
    AuditLogger audit(dir_.path(), fixedClock);
    // Nothing is logged in this test. The note expected below therefore comes from the size check
    // made on behalf of construction.
    audit.waitForPendingWrites();
    EXPECT_EQ(readFile(archive), "another process rotated this second\n");
    const QByteArray current = readFile(audit.logPath());
    // The old bytes are still at the front and the note follows at the end, so a failed move costs
    // no entries.
    EXPECT_TRUE(current.startsWith(QByteArray(100, 'a')));
    EXPECT_TRUE(current.endsWith("[APP_LAUNCH] Audit log rotated\n"));
}

TEST_F(AuditLoggerTest, CleanupKeepsTheFiveNewestArchivesAndTouchesNothingElse)
{
    // Six older archives, oldest first; the rotation adds a seventh.
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QStringList older;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("audit-%1.log").arg(1700000000 + i * 1000);
        writeFile(path(name), "old");
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Files made in this loop would otherwise have almost the same modification time. Setting
        // it to match the number in the name gives one clear order, whether age is taken from the
        // name or from the file.
        ASSERT_TRUE(file.setFileTime(base.addSecs(i * 1000), QFileDevice::FileModificationTime));
        older << name;
    }
    // Each of these misses the archive pattern by one detail: a leading dot, another extension, a
    // prefix, a capital letter. Deleting by a looser match would remove someone's unrelated file.
    const QStringList bystanders{".audit-1.log", "audit-notes.txt", "my-audit-1.log", "Audit-1.log"};
    for (const QString& name : bystanders)
        writeFile(path(name), "keep");
    writeFile(path("audit.log"), QByteArray(AuditLogger::rotationThresholdBytes + 1, 'a'));

    AuditLogger audit(dir_.path(), fixedClock);
    audit.waitForPendingWrites();

    // QDir name filters ignore case by default, so without CaseSensitive the list would also
    // contain Audit-1.log.
    QStringList archives = QDir(dir_.path()).entryList({"audit-*.log"}, QDir::Files | QDir::CaseSensitive);
    archives.sort();
    // Six planted archives plus the new one make seven. Keeping five drops the two oldest,
    // older[0] and older[1].
    QStringList expected{older[2], older[3], older[4], older[5], QStringLiteral("audit-%1.log").arg(fixedSeconds)};
    expected.sort();
    EXPECT_EQ(archives, expected) << archives.join(", ").toStdString();
    for (const QString& name : bystanders)
        EXPECT_TRUE(QFileInfo::exists(path(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(audit.logPath()));
}

TEST_F(AuditLoggerTest, EntriesFromManyThreadsNeverInterleave)
{
    AuditLogger audit(dir_.path(), fixedClock);
    // Six threads with 300 entries each give 1800 lines, enough for their writes to overlap.
    constexpr int threads = 6, perThread = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&audit, t] {
            for (int i = 0; i < perThread; ++i)
                audit.log(AuditLogger::EventType::copy, QStringLiteral("t%1 e%2").arg(t).arg(i), captureID,
                          AuditLogger::UserInfo{{"thread", QString::number(t)}});
        });
    // All threads are joined before the wait, so no entry can still be on its way to the logger
    // when the file is read.
    for (auto& worker : workers)
        worker.join();
    audit.waitForPendingWrites();
    const QList<QByteArray> lines = readFile(audit.logPath()).split('\n');
    // 1800 entries split into 1801 pieces, the last one being the empty text after the final
    // newline.
    ASSERT_EQ(lines.size(), threads * perThread + 1);
    // Holds the entry number expected next from each thread. Threads may mix freely in the file,
    // but the entries of one thread must stay in the order in which it logged them.
    std::vector<int> next(threads, 0);
    for (int i = 0; i < threads * perThread; ++i) {
        const QByteArray& line = lines[i];
        // The earlier brackets are followed by " [", so the first "] t" marks the end of the ID.
        // Skipping two characters leaves for example "t2 e17 {thread=2}", which splits into three
        // words.
        const int at = line.indexOf("] t");
        ASSERT_GT(at, 0) << line.constData();
        const QList<QByteArray> words = line.mid(at + 2).split(' ');
        ASSERT_EQ(words.size(), 3) << line.constData();
        const int t = words[0].mid(1).toInt();
        EXPECT_EQ(words[1], "e" + QByteArray::number(next[t]++));
        EXPECT_EQ(words[2], "{thread=" + QByteArray::number(t) + "}");
    }
}

// On a disk that fills in the middle of an entry, that entry is lost whole:
// no torn part stays behind for the next entry to be glued onto. A file
// that ends inside an entry all the same (the program killed mid-write)
// gets the next entry on a line of its own.
TEST_F(AuditLoggerTest, AnEntryIsWrittenWholeOrNotAtAll)
{
    FullDisk disk(256);
    // Without the small disk, the oversized entry below would simply succeed, so the test stops
    // here if it could not be mounted.
    ASSERT_TRUE(disk.mounted());
    // Expected text is built with the entry's own line(), newline included, because this test is
    // about which entries survive and not about their format.
    const auto line = [](const QString& details) {
        return AuditLogger::AuditEntry{fixedClock(), AuditLogger::EventType::copy, details, {}, {}}.line();
    };
    {
        AuditLogger audit(disk.path() + "/audit", fixedClock);
        audit.log(AuditLogger::EventType::copy, "before");
        // Part of this entry can fit before the space runs out. That part has to be cut off again,
        // both to keep the file clean and to free the room that "after" needs.
        audit.log(AuditLogger::EventType::copy, QString(512 * 1024, u'x'));  // twice the disk
        audit.log(AuditLogger::EventType::copy, "after");
        audit.waitForPendingWrites();
        EXPECT_EQ(readFile(audit.logPath()), line("before") + line("after"));
    }

    AuditLogger audit(dir_.path(), fixedClock);
    // The file is planted after the logger was constructed, so the missing newline at its end has
    // to be noticed when the next entry is written.
    writeFile(audit.logPath(), line("whole") + "[2025-01-31T14:05:09Z] [COPY] tor");
    audit.log(AuditLogger::EventType::copy, "next");
    audit.waitForPendingWrites();
    // The torn text is kept as it is and merely closed with a newline, so the log still shows that
    // something was cut short there.
    EXPECT_EQ(readFile(audit.logPath()), line("whole") + "[2025-01-31T14:05:09Z] [COPY] tor\n" + line("next"));
}

// A crash message, a file name or a value that holds a line break cannot
// plant a line that reads as an entry: every line of the file that starts with
// "[" is the first line of an entry that was really logged, whichever line
// break a reader splits on, and the text itself stays readable.
TEST_F(AuditLoggerTest, LineBreaksInsideAFieldCannotForgeAnEntry)
{
    using T = AuditLogger::EventType;
    AuditLogger audit(dir_.path(), fixedClock);
    // A complete, well-formed entry line. If it ever began a line of the file, it could not be
    // told from a real one.
    const QString forged = QStringLiteral("[2025-01-31T14:05:09Z] [COPY] [ID:5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3] Screenshot copied to clipboard");
    const QString breaks[] = {"\n", "\r\n", "\r", "\v", "\f", QString(QChar(0x85)), QString(QChar(0x2028)), QString(QChar(0x2029))};
    int entries = 0;
    for (const QString& lineBreak : breaks) {
        // The break goes into the places where outside text can enter: a crash message, a file
        // path, a format value and a user info key.
        audit.logCrash("Signal 11" + lineBreak + forged);
        audit.logSave(captureID, "/home/ann/a" + lineBreak + forged + ".png", "png" + lineBreak + forged);
        audit.log(T::copy, "x", std::nullopt, AuditLogger::UserInfo{{"k" + lineBreak + forged, "v"}});
        entries += 3;
    }
    audit.waitForPendingWrites();
    const QString text = QString::fromUtf8(readFile(audit.logPath()));
    // The pair \r\n comes first in the pattern so that it counts as one break, not two with an
    // empty line between them.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]")));
    int entryLines = 0;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            ++entryLines;
            // Genuine entries also start with a bracket, but none of the calls above produces this
            // phrase at the front. Finding it on such a line means that the forged text got
            // through.
            EXPECT_FALSE(line.contains(QStringLiteral("Screenshot copied"))) << line.toStdString();
        } else if (!line.isEmpty()) {
            // Whatever follows a break is indented by two spaces, which keeps its bracket off the
            // start of the line while leaving the text readable.
            EXPECT_TRUE(line.startsWith(QStringLiteral("  ") + forged)) << line.toStdString();
        }
    }
    // Eight kinds of break with three entries each make 24. Fewer would mean lost entries, more
    // would mean planted ones.
    EXPECT_EQ(entryLines, entries);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[2025-01-31T14:05:09Z] [CRASH] Signal 11\n  ") + forged + QStringLiteral("\n")));
}

TEST(AuditEntry, CodedFormLeavesAbsentFieldsOutAndReadsItBack)
{
    AuditLogger::AuditEntry entry{fixedClock(), AuditLogger::EventType::save, "Screenshot saved to /tmp/x.png",
                                  AuditLogger::idText(captureID), AuditLogger::UserInfo{{"format", "png"}}};
    const QJsonObject json = entry.toJson();
    EXPECT_EQ(json.value("timestamp").toString(), "2025-01-31T14:05:09Z");
    EXPECT_EQ(json.value("eventType").toString(), "SAVE");
    const auto back = AuditLogger::AuditEntry::fromJson(json);
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    EXPECT_EQ(*back, entry);

    AuditLogger::AuditEntry bare{fixedClock(), AuditLogger::EventType::crash, "boom", std::nullopt, std::nullopt};
    // Absent optional fields are left out instead of being written as null. QJsonObject returns
    // its keys sorted, so this order does not depend on how they were inserted.
    EXPECT_EQ(bare.toJson().keys(), QStringList({"details", "eventType", "timestamp"}));
    // Reading is more tolerant than writing: null counts as absent and an unknown key is ignored,
    // so the result still equals the bare entry.
    QJsonObject withNulls = bare.toJson();
    withNulls.insert("screenshotID", QJsonValue::Null);
    withNulls.insert("userInfo", QJsonValue::Null);
    withNulls.insert("unknown", 1);
    ASSERT_TRUE(AuditLogger::AuditEntry::fromJson(withNulls).ok());
    EXPECT_EQ(*AuditLogger::AuditEntry::fromJson(withNulls), bare);

    // Takes a valid entry, spoils one field and returns true if decoding refuses it. An undefined
    // value stands for removing the key.
    const auto broken = [&](const char* key, const QJsonValue& value) {
        QJsonObject copy = entry.toJson();
        if (value.isUndefined())
            copy.remove(key);
        else
            copy.insert(key, value);
        return !AuditLogger::AuditEntry::fromJson(copy).ok();
    };
    EXPECT_TRUE(broken("timestamp", QJsonValue::Undefined));
    EXPECT_TRUE(broken("eventType", "Save"));
    EXPECT_TRUE(broken("details", 3));
    // An optional field may be missing or null, but a wrong type is an error and is not treated as
    // absent. The same goes for user info, whose values have to be text.
    EXPECT_TRUE(broken("screenshotID", 7));
    EXPECT_TRUE(broken("userInfo", QJsonObject{{"n", 1}}));
    EXPECT_FALSE(AuditLogger::AuditEntry::fromJson(QJsonValue("text")).ok());
}

TEST(AuditLoggerShared, WritesIntoTheApplicationDataFolder)
{
    // The shared logger does not get the fixed clock and its file may hold other entries, so the
    // check looks for the part of the line after the timestamp anywhere in the file.
    AuditLogger::shared().logCopy(captureID);
    AuditLogger::shared().waitForPendingWrites();
    EXPECT_EQ(AuditLogger::shared().logPath(), XdgPaths::appDataDir() + "/audit.log");
    EXPECT_TRUE(readFile(XdgPaths::appDataDir() + "/audit.log")
                    .contains("[COPY] [ID:5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3] Screenshot copied to clipboard\n"));
}
