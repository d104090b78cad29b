// Sticky notes in the running program, driven from outside as a person does:
// a note from the tray menu and one by Super+J from the main window, typing,
// Ctrl+B, a bullet list and a colour from the note's own right-click menu,
// closing and restoring from the tray, and notes that outlive the program.
#include "support/FullDisk.h"
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <csignal>

using namespace Journey;

namespace {

const QString noteTitle = QStringLiteral("Pelloquin Note");
const QString created = QStringLiteral("Created new Sticky Note via Menu/Shortcut");

class StickyNoteJourney : public JourneyTest {
protected:
    // Opens the tray icon's menu and clicks the item reading `title`.
    void chooseFromTray(const QString& title)
    {
        QString why;
        ASSERT_TRUE(chooseTrayMenuItem(title, &why)) << why.toStdString();
    }

    // Right-clicks the note and picks an item of its menu counted from the
    // bottom: 1 Close Note, 2 Hide Note, 3 Lock, then the colours upwards
    // (4 White … 7 Pink, 8 Yellow).
    void chooseFromNoteMenu(const QRect& note, QPoint at, int fromBottom)
    {
        const QPoint click = note.topLeft() + at;
        const auto menuShown = [&] {
            for (const Window& window : windowsOf(pid()))
                // It opens below the click, or above it near the screen's
                // bottom, and across it (pushed left near the screen's edge).
                if (window.frame.height() > 300 && window.frame.left() - 40 <= click.x() &&
                    click.x() <= window.frame.right() + 40 &&
                    (std::abs(window.frame.top() - click.y()) < 40 || std::abs(window.frame.bottom() - click.y()) < 40))
                    return true;
            return false;
        };
        xdotool({"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "3"});
        ASSERT_TRUE(TestEnvironment::waitFor(menuShown, 10s)) << "the note's menu did not open";
        screenshot(QStringLiteral("note-menu"));
        for (int i = 0; i < fromBottom; ++i)
            pressKeys(QStringLiteral("Up"));
        pressKeys(QStringLiteral("Return"));
    }

    QRect waitForNote(int count)
    {
        QList<Window> notes;
        TestEnvironment::waitFor([&] { return (notes = windowsNamed(noteTitle)).size() >= count; }, 10s);
        return notes.size() >= count ? notes.last().frame : QRect();
    }

    void clickAt(QPoint p) { xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"}); }

    // Notes kept for the next start, as the program wrote them.
    QJsonArray openNotesFile() const
    {
        QFile file(profilePath() + QStringLiteral("/.local/share/Pelloquin/sticky_notes_open.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
    }
    static QByteArray rtfOf(const QJsonValue& note)
    {
        return QByteArray::fromBase64(note.toObject().value(QStringLiteral("text")).toString().toLatin1());
    }
    // Whether the close button shows in the note's top-left corner: its
    // middle differs from the sheet beside it.
    static bool closeButtonShown(const QRect& note)
    {
        const QImage screen = grabScreen();
        return screen.pixel(note.topLeft() + QPoint(15, 15)) != screen.pixel(note.topLeft() + QPoint(110, 15));
    }
    // The note's pixels with the pointer elsewhere, once the close button has
    // faded out.
    QImage noteImage(const QRect& note)
    {
        xdotool({"mousemove", "5", "5"});
        TestEnvironment::waitFor([&] { return !closeButtonShown(note); }, 5s);
        return grabScreen().copy(note);
    }
    // Pixels of the note in the not-saved strip's dark red; none while the
    // strip is hidden (no note colour comes near it).
    static int notSavedStripPixels(const QRect& note)
    {
        const QImage screen = grabScreen().copy(note);
        int count = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                if (std::abs(c.red() - 0x8E) < 12 && c.green() < 0x30 && c.blue() < 0x30)
                    ++count;
            }
        return count;
    }
    // The Try Again button: the right end of the strip's lower row, which
    // lies just above the note's folded corner.
    static QPoint tryAgainCenter(const QRect& note) { return note.bottomRight() - QPoint(40, 37); }
};

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff))
                ++count;
    return count;
}

}  // namespace

TEST_F(StickyNoteJourney, WriteFormatCloseRestoreAndKeepNotesAcrossARestart)
{
    writePreferences(setUpDone());
    startReadyProgram();

    // A note from the tray menu (its second item).
    chooseFromTray(QStringLiteral("New PelloquinNote"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForLog(created));
    const QRect note = waitForNote(1);
    ASSERT_FALSE(note.isNull()) << "no note window appeared";
    EXPECT_EQ(note.size(), QSize(220, 220));
    screenshot(QStringLiteral("new-note"));

    // Type, then make the last word bold with Ctrl+B.
    clickAt(note.topLeft() + QPoint(110, 60));
    xdotool({"type", "--delay", "30", "milk and bread"});
    pressKeys(QStringLiteral("ctrl+shift+Left"));
    pressKeys(QStringLiteral("ctrl+b"));
    pressKeys(QStringLiteral("End"));
    screenshot(QStringLiteral("typed-bold"));

    // A bullet list from the note's menu (from the bottom: past the lock and
    // the five colours to Numbers, then Bullets; headings are skipped), and
    // the colour pink.
    chooseFromNoteMenu(note, QPoint(110, 150), 10);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForLog(QStringLiteral("[StickyNote] setListStyle: bullet"))) << "Bullets was not chosen";
    chooseFromNoteMenu(note, QPoint(110, 150), 7);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForLog(QStringLiteral("[StickyNote] Color changed to: #FF4081"))) << "Pink was not chosen";
    screenshot(QStringLiteral("bullet-pink"));

    // What the program keeps of it: the text with its bold word and bullet.
    QByteArray rtf;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QJsonArray open = openNotesFile();
        rtf = open.isEmpty() ? QByteArray() : rtfOf(open.first());
        return rtf.contains("\\u8226?") && rtf.contains("bread") &&
               open.first().toObject().value("colorHex").toString() == QStringLiteral("#FF4081");
    }, 10s)) << rtf.toStdString();
    EXPECT_TRUE(QString::fromLatin1(rtf).contains(QRegularExpression(QStringLiteral("\\\\b[^ ]* bread"))))
        << "the last word is not bold: " << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("milk and ")) << rtf.toStdString();

    clickAt(QPoint(5, 5));  // away from the note: no insertion point drawn in it
    const QImage before = noteImage(note);

    // Close it with the close button that appears under the pointer.
    xdotool({"mousemove", QString::number(note.left() + 60), QString::number(note.top() + 60)});
    xdotool({"mousemove", QString::number(note.left() + 15), QString::number(note.top() + 15)});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return closeButtonShown(note); }, 5s)) << "no close button under the pointer";
    screenshot(QStringLiteral("close-button"));
    clickAt(note.topLeft() + QPoint(15, 15));
    ASSERT_TRUE(waitForLog(QStringLiteral("[StickyNoteManager] Saved note to history. Color: #FF4081")));
    EXPECT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(noteTitle).isEmpty(); })) << "the note stayed up";

    // Restore it from the tray.
    chooseFromTray(QStringLiteral("Restore Last Sticky Note"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForLog(QStringLiteral("[StickyNoteManager] Restoring most recent note. Color: #FF4081")));
    const QRect restored = waitForNote(1);
    EXPECT_EQ(restored, note) << "the note came back elsewhere";
    clickAt(QPoint(5, 5));
    const QImage after = noteImage(restored);
    screenshot(QStringLiteral("restored"));
    EXPECT_LT(differingPixels(before, after), 40) << "the restored note looks different";

    // A second note by Super+J in the main window.
    ASSERT_TRUE(activateWindowNamed(QStringLiteral("Pelloquin"))) << "no main window";
    pressKeys(QStringLiteral("super+j"));
    ASSERT_TRUE(waitForLog(created, 2)) << "Super+J in the main window made no note";
    const QRect second = waitForNote(2);
    ASSERT_FALSE(second.isNull());
    clickAt(second.topLeft() + QPoint(110, 60));
    xdotool({"type", "--delay", "30", "left open"});
    screenshot(QStringLiteral("second-note"));

    // Quit from the tray: both notes come back at the next start, where they were.
    const auto framesOfNotes = [] {
        QList<QRect> frames;
        for (const Window& window : windowsNamed(noteTitle))
            frames << window.frame;
        std::sort(frames.begin(), frames.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
        return frames;
    };
    const QList<QRect> framesBefore = framesOfNotes();
    ASSERT_EQ(framesBefore.size(), 2);
    chooseFromTray(QStringLiteral("Quit Pelloquin"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s)) << "Quit did not end it";
    EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program()->exitCode(), 0);
    startReadyProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("[StickyNoteManager] Reopened 2 notes left open")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return framesOfNotes() == framesBefore; }, 5s)) << "the notes came back elsewhere";
    screenshot(QStringLiteral("after-quit"));

    // Ended by the session (SIGTERM): they come back again.
    program()->terminate();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 10s)) << "SIGTERM did not end it";
    EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit) << "SIGTERM killed it instead of ending it";
    EXPECT_TRUE(logText().contains(QStringLiteral("Termination signal 15 received")));
    stopProgram();
    startReadyProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("[StickyNoteManager] Reopened 2 notes left open"), 2));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return framesOfNotes() == framesBefore; }, 5s)) << "the notes came back elsewhere";
    QStringList texts;
    for (const QJsonValue& kept : openNotesFile())
        texts << QString::fromLatin1(rtfOf(kept));
    EXPECT_TRUE(texts.join("|").contains("left open")) << texts.join("|").toStdString();
    screenshot(QStringLiteral("after-sigterm"));
}

// Typing at a steady pace never puts the save off until the typing stops
// (a kill right after the last key would lose all of it): what was typed a
// second before the kill is on disk and comes back at the next start.
TEST_F(StickyNoteJourney, AKillDuringSteadyTypingKeepsWhatWasTypedBeforeIt)
{
    writePreferences(setUpDone());
    startReadyProgram();
    chooseFromTray(QStringLiteral("New PelloquinNote"));
    if (HasFatalFailure())
        return;
    const QRect note = waitForNote(1);
    ASSERT_FALSE(note.isNull()) << "no note window appeared";
    clickAt(note.topLeft() + QPoint(110, 60));

    // About ten characters a second, for five seconds, and the kill at once.
    const QString typed = QStringLiteral("steady typing that goes on and on until the kill x");
    xdotool({"type", "--delay", "100", typed});
    ::kill(pid_t(pid()), SIGKILL);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 10s));

    const QJsonArray kept = openNotesFile();
    ASSERT_EQ(kept.size(), 1) << "nothing typed reached the disk before the kill";
    const QString saved = QString::fromLatin1(rtfOf(kept.first()));
    const QRegularExpressionMatch text = QRegularExpression(QStringLiteral("(steady[a-z ]*)")).match(saved);
    ASSERT_TRUE(text.hasMatch()) << saved.toStdString();
    EXPECT_TRUE(typed.startsWith(text.captured(1).trimmed())) << text.captured(1).toStdString();

    stopProgram();
    startReadyProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("[StickyNoteManager] Reopened 1 notes left open")));
}

// A note that cannot be saved (its disk is full) opens no alert while the
// user types, which would take the next keys from the note: a sentence typed
// without a pause while the disk fills stays whole in the note, which says in
// a strip of its own that it is not saved and why, and keeps the keyboard;
// once there is room the text reaches the disk by itself, or at once by Try
// Again. Quitting while text is unsaved asks, and Try Again after room is
// made saves it and quits.
TEST_F(StickyNoteJourney, TypingGoesOnWhileTheDiskFillsAndEveryKeyIsSavedOnceThereIsRoom)
{
    FullDisk disk(1024);
    ASSERT_TRUE(disk.mounted());
    const auto kept = [&] {
        QFile file(disk.path() + QStringLiteral("/Pelloquin/sticky_notes_open.json"));
        const QJsonArray notes = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
        return notes.isEmpty() ? QByteArray() : rtfOf(notes.first());
    };
    writePreferences(setUpDone());
    QProcessEnvironment onTheSmallDisk;
    onTheSmallDisk.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
    startReadyProgram({}, onTheSmallDisk);
    chooseFromTray(QStringLiteral("New PelloquinNote"));
    if (HasFatalFailure())
        return;
    const QRect note = waitForNote(1);
    ASSERT_FALSE(note.isNull()) << "no note window appeared";
    ASSERT_TRUE(waitForLog(QStringLiteral("History saved to disk at ") + disk.path() + QStringLiteral("/Pelloquin/sticky_notes_open.json")))
        << "the new note was not saved";
    clickAt(note.topLeft() + QPoint(110, 60));
    ASSERT_TRUE(waitForActiveWindowNamed(noteTitle)) << "the note did not take the keyboard";
    const qsizetype windowsBefore = windowsOf(pid()).size();

    // About seventeen keys a second for six seconds, without a pause; the
    // disk fills once the first words are on it, and the saves that follow
    // fail while the typing goes on.
    const QString sentence = QStringLiteral("every key typed while the disk fills up stays in the note and reaches the disk");
    QProcess typist;
    typist.start(QStringLiteral("xdotool"), {"type", "--delay", "60", sentence});
    ASSERT_TRUE(typist.waitForStarted());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return kept().contains("every"); }, 10s)) << "the typing was not saved while it went on";
    ASSERT_TRUE(disk.fill());
    const QString failed = QStringLiteral("No space left on device");
    ASSERT_TRUE(waitForLog(failed)) << "no save failed while the disk was full";
    ASSERT_TRUE(typist.waitForFinished(30000));
    ASSERT_EQ(typist.exitCode(), 0);

    // Told in the note, which still has the keyboard; no window of its own.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return notSavedStripPixels(note) > 2000; }, 10s)) << "the note does not say it is not saved";
    screenshot(QStringLiteral("note-not-saved"));
    EXPECT_EQ(windowsOf(pid()).size(), windowsBefore) << "the failure opened a window of its own";
    EXPECT_TRUE(waitForActiveWindowNamed(noteTitle, 1s)) << "the failure took the keyboard from the note";
    EXPECT_FALSE(kept().contains(sentence.toLatin1())) << "saved on a full disk?";

    // Room again, no key pressed: the next try by itself puts it all on disk
    // (the tries come less often while the disk stays full, at most a minute
    // apart).
    disk.empty();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return kept().contains(sentence.toLatin1()); }, 70s))
        << "the sentence did not reach the disk whole once it could: " << kept().toStdString();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return notSavedStripPixels(note) == 0; }, 10s)) << "the strip stayed after the save";
    EXPECT_EQ(kept().count("every key typed"), 1);

    // Full again: Try Again in the strip saves at once once there is room,
    // and the keys typed after the click still go to the note.
    ASSERT_TRUE(disk.fill());
    const int failures = logCount(failed);
    xdotool({"type", "--delay", "60", " more"});
    ASSERT_TRUE(waitForLog(failed, failures + 1)) << "the next save was not tried";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return notSavedStripPixels(note) > 2000; }, 10s)) << "a new failure was not told";
    disk.empty();
    clickAt(tryAgainCenter(note));
    xdotool({"type", "--delay", "60", " after"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return kept().contains("disk more after"); }, 10s))
        << "the text typed around Try Again is not on disk: " << kept().toStdString();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return notSavedStripPixels(note) == 0; }, 10s)) << "the strip stayed after Try Again";

    // The unsaved text at Quit: the user is asked, makes room, tries again.
    ASSERT_TRUE(disk.fill());
    xdotool({"type", "atquit"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return notSavedStripPixels(note) > 2000; }, 10s)) << "a new failure was not told";
    chooseFromTray(QStringLiteral("Quit Pelloquin"));
    const QString atQuit = QStringLiteral("Sticky Notes Are Not Saved");
    ASSERT_TRUE(waitForWindowNamed(atQuit)) << "quit without a word about the unsaved note";
    screenshot(QStringLiteral("quit-with-unsaved-note"));
    ASSERT_EQ(program()->state(), QProcess::Running);
    disk.empty();
    activateWindowNamed(atQuit);
    pressKeys(QStringLiteral("Return"));  // Try Again
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s));
    EXPECT_TRUE(kept().contains("afteratquit")) << kept().toStdString();
}

// The strip that says a note is not saved takes the bottom of the note; the
// text goes on above it, never under it. Line after line typed on a full
// disk, past the note's height, the line being typed stays in sight: the text
// scrolls up to it above the strip.
TEST_F(StickyNoteJourney, OnAFullDiskTheLineBeingTypedStaysInSightAboveTheNotSavedStrip)
{
    FullDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    writePreferences(setUpDone());
    QProcessEnvironment onTheSmallDisk;
    onTheSmallDisk.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
    startReadyProgram({}, onTheSmallDisk);
    chooseFromTray(QStringLiteral("New PelloquinNote"));
    if (HasFatalFailure())
        return;
    const QRect note = waitForNote(1);
    ASSERT_FALSE(note.isNull()) << "no note window appeared";
    ASSERT_TRUE(waitForLog(QStringLiteral("History saved to disk at ") + disk.path() + QStringLiteral("/Pelloquin/sticky_notes_open.json")))
        << "the new note was not saved";
    clickAt(note.topLeft() + QPoint(110, 60));
    ASSERT_TRUE(waitForActiveWindowNamed(noteTitle)) << "the note did not take the keyboard";

    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "first"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("No space left on device"))) << "no save failed while the disk was full";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return notSavedStripPixels(note) > 2000; }, 10s)) << "the note does not say it is not saved";

    // Each line short enough not to wrap, and Return after each.
    for (int line = 2; line <= 16; ++line)
        ASSERT_TRUE(xdotool({"key", "Return"}) && xdotool({"type", "--delay", "30", QStringLiteral("line %1").arg(line)}));
    ASSERT_TRUE(xdotool({"key", "Return"}) && xdotool({"type", "--delay", "30", "last typed"}));
    // Where the strip begins: the first row of the note with a run of its red.
    const auto stripTop = [&] {
        const QImage shot = grabScreen().copy(note);
        for (int y = 0; y < shot.height(); ++y) {
            int red = 0;
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += std::abs(c.red() - 0x8E) < 12 && c.green() < 0x30 && c.blue() < 0x30 ? 1 : 0;
            }
            if (red > shot.width() / 2)
                return note.top() + y;
        }
        return note.bottom() + 1;
    };
    // The text above the strip, its scroll bar left out: read alone, the
    // lines on the note's yellow read well.
    const auto textArea = [&] { return QRect(note.left() + 4, note.top() + 4, note.width() - 30, stripTop() - note.top() - 6); };
    const bool inSight = TestEnvironment::waitFor(
        [&] { return !findTextOnScreen(textArea(), QStringLiteral("last typed")).isEmpty(); }, 20s);
    screenshot(QStringLiteral("typing-above-the-strip"));
    EXPECT_TRUE(inSight) << "the line being typed is out of sight; above the strip the note reads: "
                         << textOnScreen(textArea()).toStdString();
    EXPECT_GT(notSavedStripPixels(note), 2000) << "the strip went while the disk is still full";
}
