// The history of closed notes on disk: its exact format, and that nothing a
// user wrote is lost to a broken file or a folder that cannot be made.
#include "Annotation/StickyNoteHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The quarter and half fractions are exact in binary, so frames can be compared for equality after
// a trip through JSON. The 750 ms are there to show what saving does with them.
ClosedNote note(const QByteArray& text, const QString& hex = QStringLiteral("#FF4081"))
{
    return ClosedNote(text, hex, GlobalRect(120.5, -33.25, 220, 180),
                      QDateTime(QDate(2025, 1, 31), QTime(9, 15, 0, 750), Qt::UTC));
}

// A file that can't be opened gives the same empty result as an empty file, so callers compare
// with content that isn't empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is flushed and closed when it goes out of scope, so the data is on disk once this
// returns. A failed ASSERT leaves only this helper, not the test.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

}  // namespace

TEST(StickyNoteHistoryStore, WritesACompactArrayOfSevenKeyObjectsNewestFirst)
{
    QTemporaryDir dir;
    // The subfolder doesn't exist yet, so the save has to create it.
    StickyNoteHistoryStore store(QStringLiteral("sticky_notes_history.json"), dir.path() + QStringLiteral("/Pelloquin"));
    // Bytes whose Base64 holds both "+" and "/".
    const QByteArray binary("\xfb\xff\xbf{\\rtf1}", 10);
    ASSERT_TRUE(store.save({note("first"), note(binary, QStringLiteral("#FFEB3B")), note("third")}));

    const QByteArray data = readAll(store.filePath());
    EXPECT_FALSE(data.contains(' ')) << data.toStdString();
    EXPECT_FALSE(data.contains('\n'));
    const QJsonArray array = QJsonDocument::fromJson(data).array();
    ASSERT_EQ(array.size(), 3);
    const QJsonObject second = array.at(1).toObject();
    // QJsonObject returns its keys sorted, so this checks which keys exist, not their order in the
    // file.
    EXPECT_EQ(second.keys(), QStringList({"colorHex", "frameHeight", "frameWidth", "frameX", "frameY", "text", "timestamp"}));
    // The first three bytes, fb ff bf, split into the 6-bit values 62, 63, 62, 63, which is "+/+/"
    // in the standard alphabet. The URL-safe alphabet would give "-" and "_" instead.
    EXPECT_TRUE(second.value("text").toString().contains('+'));
    EXPECT_TRUE(second.value("text").toString().contains('/'));
    EXPECT_EQ(second.value("timestamp").toString(), QStringLiteral("2025-01-31T09:15:00Z"));  // fraction dropped
    EXPECT_EQ(array.at(0).toObject().value("text").toString(), QString::fromLatin1(QByteArray("first").toBase64()));

    const QList<ClosedNote> loaded = store.load();
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded.at(1).text, binary);
    EXPECT_EQ(loaded.at(1).colorHex, QStringLiteral("#FFEB3B"));
    EXPECT_EQ(loaded.at(1).frame(), GlobalRect(120.5, -33.25, 220, 180));
    EXPECT_EQ(loaded.at(1).timestamp, QDateTime(QDate(2025, 1, 31), QTime(9, 15, 0), Qt::UTC));
    // In QFile's permission flags 0x0070 is the group and 0x0007 everyone else; the owner's bits
    // lie outside the mask.
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/Pelloquin")).permissions() & 0x0077, 0) << "the folder is user-only";

    // Saving an empty list must replace the old entries with an empty array, not leave the file as
    // it was.
    ASSERT_TRUE(store.save({}));
    EXPECT_EQ(readAll(store.filePath()), QByteArray("[]"));
}

TEST(StickyNoteHistoryStore, ReadsEveryEntryInFileOrderWithKeysInAnyOrder)
{
    QTemporaryDir dir;
    StickyNoteHistoryStore store(QStringLiteral("h.json"), dir.path());
    QByteArray entries;
    // The timestamps rise from 1 to 7 February, so the file is oldest first and a loader that
    // sorted newest first would fail. The height in exponent form and the unknown "extra" key must
    // both be accepted.
    for (int i = 0; i < 7; ++i)
        entries += QByteArray(i ? "," : "") + "{\"timestamp\":\"2025-02-0" + QByteArray::number(i + 1) +
                   "T10:00:00Z\",\"frameHeight\":2.2e2,\"frameWidth\":220,\"frameY\":1,\"frameX\":-0.5,\"colorHex\":\"#00E5FF\","
                   "\"extra\":true,\"text\":\"" + QByteArray::number(i).toBase64() + "\"}";
    writeAll(store.filePath(), "[" + entries + "]");
    const QList<ClosedNote> loaded = store.load();
    ASSERT_EQ(loaded.size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(loaded.at(i).text, QByteArray::number(i));
    EXPECT_EQ(loaded.at(0).frameHeight, 220.0);
}

// A file that cannot be read is moved aside, never overwritten by the next
// save, and the history starts empty.
TEST(StickyNoteHistoryStore, AnUnreadableFileIsKeptAsideAndTheHistoryStartsEmpty)
{
    // Each damaged copy differs from this valid text in one place. If a replace() below found no
    // match, the copy would stay valid, load() would return its note and the case would fail.
    const QByteArray good = StickyNoteHistoryStore::encode({note("x")});
    QByteArray missingKey = good;
    missingKey.replace("\"colorHex\":\"#FF4081\",", "");
    QByteArray fraction = good;
    fraction.replace("09:15:00Z", "09:15:00.750Z");
    QByteArray badBase64 = good;
    // "eA==" is "x". The "*" lies outside the Base64 alphabet, and QByteArray's default decoding
    // would silently skip it, so the loader has to decode strictly.
    badBase64.replace("\"text\":\"eA==\"", "\"text\":\"e*A=\"");
    QByteArray wrongType = good;
    wrongType.replace("\"frameX\":120.5", "\"frameX\":\"120.5\"");
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"missing key", missingKey}, {"fraction of a second", fraction}, {"bad Base64", badBase64},
        {"wrong type", wrongType},  {"truncated", good.left(good.size() / 2)}, {"not an array", "{}"},
        {"binary junk", QByteArray("\x00\xff\x13garbage", 10)},
    };
    for (const auto& [name, data] : cases) {
        // A new folder for each case, so the count of files set aside starts at zero.
        QTemporaryDir dir;
        StickyNoteHistoryStore store(QStringLiteral("sticky_notes_history.json"), dir.path());
        writeAll(store.filePath(), data);
        EXPECT_TRUE(store.load().isEmpty()) << name;
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("sticky_notes_history.json.damaged-*")});
        // Fatal, because first() below must not be called on an empty list.
        ASSERT_EQ(aside.size(), 1) << name;
        EXPECT_EQ(readAll(dir.path() + '/' + aside.first()), data) << name;
        ASSERT_TRUE(store.save({note("new")}));
        EXPECT_EQ(readAll(dir.path() + '/' + aside.first()), data) << name << ": the next save kept it";
    }
}

// No fallback to a shared folder: the list stays in memory and the failure
// is reported.
TEST(StickyNoteHistoryStore, AFolderThatCannotBeMadeFailsTheSaveWithoutWritingElsewhere)
{
    // A plain file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the user running the test has.
    QTemporaryDir dir;
    writeAll(dir.path() + QStringLiteral("/blocker"), "a file where the folder should be");
    StickyNoteHistoryStore store(QStringLiteral("sticky_notes_history.json"), dir.path() + QStringLiteral("/blocker/Pelloquin"));
    EXPECT_FALSE(store.save({note("x")}));
    EXPECT_TRUE(store.load().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/Pelloquin/sticky_notes_history.json")));
}

// A 300 MB history (seconds and hundreds of megabytes to read) and a name
// linked to /dev/zero (no end to read) are set aside unread, and the next
// save writes a fresh file.
TEST(StickyNoteHistoryStore, AnOversizedFileOrADeviceIsSetAsideUnread)
{
    // An ASSERT inside make leaves only the lambda, so the loop checks HasFatalFailure() before it
    // goes on.
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
    } cases[] = {
        {"valid list padded past the limit",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             const QByteArray list = StickyNoteHistoryStore::encode({note("old")});
             file.write(list);
             // Brings the file to exactly one byte over the limit. Trailing spaces are valid JSON
             // whitespace, so size is the only reason to refuse it.
             file.write(QByteArray(StickyNoteHistoryStore::maximumFileBytes + 1 - list.size(), ' '));
         }},
        {"link to /dev/zero", [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        StickyNoteHistoryStore store(QString::fromLatin1(StickyNoteHistoryStore::openNotesFileName), dir.path());
        c.make(store.filePath());
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(store.load().isEmpty());
        // QDir::System is needed for the second case: a link to a device is not a regular file,
        // and QDir::Files alone would not list it.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("sticky_notes_open.json.damaged-*")}, QDir::Files | QDir::System);
        EXPECT_EQ(aside.size(), 1);
        ASSERT_TRUE(store.save({note("new")}));
        // One note read back shows that the name is an ordinary file again; had the link stayed in
        // place, the save would have gone to the device.
        EXPECT_EQ(store.load().size(), 1);
    }
}
