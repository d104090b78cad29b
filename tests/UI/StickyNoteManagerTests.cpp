// The manager of sticky notes: where new notes go, which closed notes enter
// the history, restoring, and the notes kept across a restart.
#include "Core/ColorHex.h"
#include "Platform/Desktop.h"
#include "UI/StickyNoteManager.h"
#include "UI/StickyNoteWindow.h"

#include "support/FullDisk.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class NoteManager : public ::testing::Test {
protected:
    QTemporaryDir folder;
    Desktop desktop{QList<Desktop::QtScreen>{{1, QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 1.0, "fake"}}};

    // A manager keeping its notes in `notesFolder`, by default a fresh one.
    std::unique_ptr<StickyNoteManager> makeManager(const QString& notesFolder = QString())
    {
        StickyNoteManager::Environment environment;
        environment.folder = notesFolder.isEmpty() ? folder.path() : notesFolder;
        environment.desktop = &desktop;
        return std::make_unique<StickyNoteManager>(environment);
    }
    static StickyNoteWindow* write(StickyNoteWindow* note, const QString& text)
    {
        note->textView()->setPlainText(text);
        return note;
    }
    QJsonArray fileArray(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
    }
};

}  // namespace

TEST_F(NoteManager, ANewNoteGoesAtRandomWhereTheVisibleFrameLeavesRoom)
{
    const auto low = [](double a, double) { return a; };
    const auto high = [](double, double b) { return b; };
    // A visible frame of 1440 × 875 at (0, 25).
    const GlobalRect frame(0, 25, 1440, 875);
    EXPECT_EQ(StickyNoteManager::newNoteOrigin(frame, low), (GlobalPoint{100, 125}));
    EXPECT_EQ(StickyNoteManager::newNoteOrigin(frame, high), (GlobalPoint{1140, 600}));
    EXPECT_EQ(StickyNoteManager::newNoteOrigin(GlobalRect(), high), (GlobalPoint{100, 100})) << "no screen at all";
    EXPECT_EQ(StickyNoteManager::newNoteOrigin(GlobalRect(50, 0, 350, 900), high).x, 150) << "a narrow frame";

    auto manager = makeManager();
    desktop.overridePointerLocation(GlobalPoint{700, 400});
    StickyNoteWindow* note = manager->createNote();
    const GlobalRect placed = note->frame();
    EXPECT_GE(placed.x, 100);
    EXPECT_LE(placed.x, 1140);
    EXPECT_EQ(placed.size(), (GlobalSize{220, 220}));
    EXPECT_TRUE(note->isVisible());
}

// Blank notes are not filed; any character, a list marker too, is.
TEST_F(NoteManager, ClosingFilesNonBlankNotesNewestFirstAndKeepsFive)
{
    auto manager = makeManager();
    write(manager->createNote(), QStringLiteral("  \n\t "))->close();
    EXPECT_TRUE(manager->getHistory().isEmpty());
    EXPECT_FALSE(manager->hasActiveNotes());
    write(manager->createNote(), QStringLiteral("\u2022 "))->close();
    EXPECT_EQ(manager->getHistory().size(), 1);

    for (int i = 0; i < 7; ++i)
        write(manager->createNote(), QStringLiteral("note %1").arg(i));
    manager->closeAllNotes();
    const QList<ClosedNote> history = manager->getHistory();
    ASSERT_EQ(history.size(), StickyNoteManager::maxHistorySize);
    EXPECT_EQ(fileArray(manager->historyFilePath()).size(), 5);
    StickyNoteWindow probe(GlobalPoint{}, &desktop);
    probe.restoreText(history.first().text);
    EXPECT_EQ(probe.plainText(), QStringLiteral("note 6")) << "the most recently created note first";
}

TEST_F(NoteManager, RestoringReopensTheNewestAtItsPlaceWithItsColourAndText)
{
    auto manager = makeManager();
    StickyNoteWindow* note = write(manager->createNote(), QStringLiteral("keep me"));
    note->selectColor(QStringLiteral("#76FF03"));
    note->setFrame(GlobalRect(333, 222, 300, 260));
    note->close();
    write(manager->createNote(), QStringLiteral("older"))->close();
    write(manager->createNote(), QStringLiteral("newest"))->close();
    ASSERT_EQ(manager->getHistory().size(), 3);

    manager->restoreMostRecent();
    manager->restoreMostRecent();
    manager->restoreMostRecent();
    ASSERT_EQ(manager->activeNotes().size(), 3);
    StickyNoteWindow* restored = manager->activeNotes().last();
    EXPECT_EQ(restored->plainText(), QStringLiteral("keep me"));
    EXPECT_EQ(ColorHex::hexString(restored->noteColor()), QStringLiteral("#76FF03"));
    EXPECT_EQ(restored->frame(), GlobalRect(333, 222, 220, 220)) << "its place, the standard size";
    EXPECT_TRUE(manager->getHistory().isEmpty());
    EXPECT_EQ(fileArray(manager->historyFilePath()).size(), 0);
    manager->restoreMostRecent();  // an empty history only logs
    EXPECT_EQ(manager->activeNotes().size(), 3);

    restored->close();
    EXPECT_EQ(manager->getHistory().size(), 1) << "a reopened note is filed again";

    // A later manager (the next start) reads the same history.
    EXPECT_EQ(makeManager()->getHistory().size(), 1);
    manager->clearHistory();
    EXPECT_EQ(manager->activeNotes().size(), 2) << "clearing leaves open notes alone";
    EXPECT_EQ(fileArray(manager->historyFilePath()).size(), 0);
}

TEST_F(NoteManager, TheFrontmostNoteIsTheKeyOneElseTheNewestOpenOne)
{
    auto manager = makeManager();
    EXPECT_EQ(manager->frontmostNote(), nullptr);
    StickyNoteWindow* first = manager->createNote();
    StickyNoteWindow* second = manager->createNote();
    manager->hideAllNotes();
    EXPECT_EQ(manager->frontmostNote(), second);
    EXPECT_TRUE(manager->hasHiddenNotes());
    EXPECT_FALSE(manager->hasVisibleNotes());
    manager->showAllNotes();
    EXPECT_TRUE(manager->hasVisibleNotes());
    EXPECT_FALSE(manager->hasHiddenNotes());
    first->activateWindow();
    if (TestEnvironment::waitFor([&] { return first->isActiveWindow(); }, std::chrono::milliseconds(500)))
        EXPECT_EQ(manager->frontmostNote(), first);
}

// Notes open (or hidden) when the program ends come back at the next start,
// where they were, with their size; closing one keeps it out of that file.
TEST_F(NoteManager, NotesLeftOpenComeBackAtTheNextStart)
{
    {
        auto manager = makeManager();
        StickyNoteWindow* kept = write(manager->createNote(), QStringLiteral("still open"));
        kept->setFrame(GlobalRect(400, 300, 260, 240));
        kept->selectColor(QStringLiteral("#FF4081"));
        write(manager->createNote(), QStringLiteral("hidden"))->hideNote();
        manager->createNote();  // blank: nothing to keep
        write(manager->createNote(), QStringLiteral("closed"))->close();
        manager->prepareForQuit();
        // The toolkit closing the windows on its way out changes nothing.
        for (StickyNoteWindow* note : manager->activeNotes())
            note->close();
        EXPECT_TRUE(manager->getHistory().size() == 1);
    }
    EXPECT_EQ(fileArray(folder.path() + QStringLiteral("/sticky_notes_open.json")).size(), 2);

    auto next = makeManager();
    next->reopenNotesLeftOpen();
    ASSERT_EQ(next->activeNotes().size(), 2);
    StickyNoteWindow* kept = next->activeNotes().first();
    EXPECT_EQ(kept->plainText(), QStringLiteral("still open"));
    EXPECT_EQ(kept->frame(), GlobalRect(400, 300, 260, 240));
    EXPECT_EQ(ColorHex::hexString(kept->noteColor()), QStringLiteral("#FF4081"));
    EXPECT_TRUE(kept->isVisible());

    kept->close();
    EXPECT_EQ(fileArray(folder.path() + QStringLiteral("/sticky_notes_open.json")).size(), 1);
    EXPECT_EQ(next->getHistory().size(), 2);
}

// Typing is written to the open-notes file shortly after it stops, so even a
// crash loses little.
TEST_F(NoteManager, TypingReachesTheOpenNotesFileSoonAfter)
{
    auto manager = makeManager();
    StickyNoteWindow* note = manager->createNote();
    QTest::keyClicks(note->textView(), QStringLiteral("typed"));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return fileArray(manager->openNotesFilePath()).size() == 1; }));
}

// On a full disk the notes' text stays in memory, the manager says why (once
// per failed write; its owner decides how often to tell the user), and the
// next write after space is freed puts everything on disk: the open note and
// the note closed while the disk was full.
TEST_F(NoteManager, AWriteThatFailsKeepsTheTextForALaterWrite)
{
    FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    const std::unique_ptr<StickyNoteManager> owned = makeManager(disk.path() + QStringLiteral("/notes"));
    StickyNoteManager& manager = *owned;
    QSignalSpy told(&manager, &StickyNoteManager::saveStateChanged);
    write(manager.createNote(), QStringLiteral("closed while full"));
    StickyNoteWindow* open = write(manager.createNote(), QStringLiteral("still open"));
    EXPECT_TRUE(manager.saveNow());
    EXPECT_EQ(told.count(), 0);

    ASSERT_TRUE(disk.fill());
    manager.activeNotes().first()->close();
    write(open, QStringLiteral("typed after the disk filled"));
    EXPECT_FALSE(manager.saveNow());
    ASSERT_TRUE(manager.unsavedReason());
    EXPECT_EQ(*manager.unsavedReason(), QStringLiteral("No space left on device"));
    ASSERT_GE(told.count(), 1);
    for (const QList<QVariant>& failure : told)
        EXPECT_EQ(failure.first().toString(), QStringLiteral("No space left on device"));

    disk.empty();
    const int before = told.count();
    EXPECT_TRUE(manager.saveNow());
    EXPECT_FALSE(manager.unsavedReason());
    ASSERT_EQ(told.count(), before + 1);
    EXPECT_TRUE(told.last().first().toString().isEmpty());
    const QJsonArray history = fileArray(manager.historyFilePath());
    ASSERT_EQ(history.size(), 1);
    EXPECT_TRUE(QByteArray::fromBase64(history.at(0)["text"].toString().toLatin1()).contains("closed while full"));
    const QJsonArray left = fileArray(manager.openNotesFilePath());
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(QByteArray::fromBase64(left.at(0)["text"].toString().toLatin1()).contains("typed after the disk filled"));
}

// A user who keeps typing has the first change on disk while the typing
// still goes on: a wait restarted by each keystroke would save nothing until
// they stopped.
TEST_F(NoteManager, SteadyTypingIsSavedWhileItGoesOn)
{
    auto manager = makeManager();
    StickyNoteWindow* note = manager->createNote();
    manager->saveOpenNotes();  // the new, blank note: nothing pending

    // A key every 150 ms for six seconds, driven by the event loop the wait runs.
    const QString typed = QStringLiteral("a steady stream of forty keys, no pause");
    int next = 0;
    QTimer typist;
    typist.setInterval(150);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (next < typed.size())
            QTest::keyClick(note->textView(), typed.at(next++).toLatin1());
    });
    typist.start();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return fileArray(manager->openNotesFilePath()).size() == 1; }, std::chrono::seconds(10)));
    EXPECT_LT(next, typed.size()) << "the typing had already ended when its first keys were saved";
}

// A note the RTF reader refuses is shown as plain text; a huge one is cut
// to its beginning for the editor, and its whole text kept in a file first.
TEST_F(NoteManager, ARefusedNoteTooLongToShowIsKeptWholeBesideTheNotes)
{
    auto manager = makeManager();
    const qsizetype limit = StickyNoteManager::maximumRawTextBytes;
    struct Case {
        const char* name;
        QByteArray text;
        bool keptAside;
    };
    const QList<Case> cases = {
        {"short", QByteArray("not rtf at all"), false},
        {"at the limit", QByteArray(limit, 'a'), false},
        {"braces nested past any sense", QByteArray(200 * 1024, '{'), true},
        {"megabytes of text", QByteArray(12 * 1024 * 1024, 'z'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = QDir(folder.path()).entryList({"sticky_note_unread-*"}, QDir::Files);
        StickyNoteWindow* note = manager->createNote(ClosedNote(c.text, QStringLiteral("#FFEB3B"), GlobalRect(10, 10, 220, 220), QDateTime::currentDateTimeUtc()));
        EXPECT_EQ(note->plainText(), QString::fromLatin1(c.text.left(limit)));
        const QStringList after = QDir(folder.path()).entryList({"sticky_note_unread-*"}, QDir::Files);
        if (!c.keptAside) {
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_EQ(after.size(), before.size() + 1);
        QString added;
        for (const QString& name : after)
            if (!before.contains(name))
                added = name;
        QFile kept(folder.filePath(added));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == c.text);
    }
}

// A failed write is told in every open note (a strip that names the reason,
// shown and hidden without moving the keyboard away from the text), and the
// text reaches the disk once there is room: by a try of its own after a
// while, with nobody typing, or at once by the strip's Try Again.
TEST_F(NoteManager, ANoteThatCannotBeSavedSaysSoInItselfUntilItIsSaved)
{
    FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    const std::unique_ptr<StickyNoteManager> owned = makeManager(disk.path() + QStringLiteral("/notes"));
    StickyNoteManager& manager = *owned;
    StickyNoteWindow* first = write(manager.createNote(), QStringLiteral("first"));
    ASSERT_TRUE(manager.saveNow());
    QWidget* strip = first->notSavedStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isHidden());
    const auto onDisk = [&] {
        QStringList texts;
        for (const QJsonValue& note : fileArray(manager.openNotesFilePath()))
            texts << QString::fromLatin1(QByteArray::fromBase64(note["text"].toString().toLatin1()));
        return texts.join(QLatin1Char('|'));
    };

    for (const bool byTryAgain : {false, true}) {
        SCOPED_TRACE(byTryAgain ? "Try Again" : "a try of its own");
        const QString typed = byTryAgain ? QStringLiteral("typed before Try Again") : QStringLiteral("typed while full");
        ASSERT_TRUE(disk.fill());
        first->textView()->setFocus();
        write(first, typed);
        EXPECT_FALSE(manager.saveNow());
        EXPECT_FALSE(strip->isHidden());
        const QLabel* label = strip->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains(QStringLiteral("No space left on device"))) << label->text().toStdString();
        EXPECT_LE(first->textView()->geometry().bottom(), strip->geometry().top()) << "the strip covers the text";
        // At its smallest the note says less, but all of what it says shows.
        const QSize size = first->size();
        first->resize(int(StickyNoteWindow::minimumSide), int(StickyNoteWindow::minimumSide));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return strip->width() < 120; }));
        EXPECT_GE(strip->height(), strip->heightForWidth(strip->width())) << "the strip's words are cut off";
        EXPECT_LE(first->textView()->geometry().bottom(), strip->geometry().top());
        EXPECT_TRUE(strip->toolTip().contains(QStringLiteral("No space left on device")));
        first->resize(size);
        // A note opened while the text is not on disk says so too.
        StickyNoteWindow* second = manager.createNote();
        EXPECT_FALSE(second->notSavedStrip()->isHidden());
        second->close();
        EXPECT_FALSE(onDisk().contains(typed));

        disk.empty();
        if (byTryAgain) {
            auto* tryAgain = strip->findChild<QToolButton*>(QStringLiteral("StickyNoteTryAgainButton"));
            ASSERT_NE(tryAgain, nullptr);
            EXPECT_EQ(tryAgain->focusPolicy(), Qt::NoFocus);
            QTest::mouseClick(tryAgain, Qt::LeftButton);
            EXPECT_TRUE(onDisk().contains(typed)) << "Try Again did not write at once";
        } else {
            EXPECT_TRUE(TestEnvironment::waitFor([&] { return onDisk().contains(typed); }, std::chrono::seconds(10))) << "nothing tried again";
        }
        EXPECT_TRUE(strip->isHidden());
        EXPECT_FALSE(manager.unsavedReason());
    }
}
