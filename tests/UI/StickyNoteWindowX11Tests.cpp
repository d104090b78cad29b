// A sticky note on a real X desktop with a window manager: the sheet moves
// the note, its edges resize it (never below 120 × 120), the close button
// shows under the pointer, the cut corner shows what lies behind, and
// locking keeps the note to its workspace.
#include "Platform/Desktop.h"
#include "UI/StickyNoteWindow.h"

#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Journey;
using namespace std::chrono_literals;

namespace {

// The note's frame as the X server has it.
QRect noteFrame()
{
    const QList<Window> windows = windowsNamed(QStringLiteral("Pelloquin Note"));
    return windows.isEmpty() ? QRect() : windows.first().frame;
}

QString noteWindowID()
{
    const QList<Window> windows = windowsNamed(QStringLiteral("Pelloquin Note"));
    return windows.isEmpty() ? QString() : windows.first().id;
}

}  // namespace

TEST(StickyNoteWindowX11, MovesByTheSheetResizesByTheEdgesAndShowsWhatIsBehindTheCorner)
{
    StickyNoteWindow note(Desktop::shared().fromQt(QPointF(300, 250 + 220)));
    note.show();
    ASSERT_TRUE(TestEnvironment::waitFor([] { return !noteFrame().isNull(); }, 10s)) << "the note was not mapped";
    QRect frame;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return (frame = noteFrame()) == QRect(300, 250, 220, 220); }, 5s))
        << "the note is at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();

    // The cut corner shows the (black) desktop behind; the sheet beside it is the note's.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return grabScreen().pixelColor(frame.topLeft() + QPoint(100, 100)) == note.noteColor(); }, 5s));
    const QImage screen = grabScreen();
    EXPECT_EQ(screen.pixel(frame.topLeft() + QPoint(218, 218)) & 0xffffff, 0u) << "the corner is not cut";
    EXPECT_EQ(screen.pixelColor(frame.topLeft() + QPoint(190, 218)), note.noteColor());

    // The close button fades in under the pointer and out when it leaves.
    xdotool({"mousemove", QString::number(frame.left() + 100), QString::number(frame.top() + 100)});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return note.closeButton()->isVisible(); }, 5s)) << "no close button on hover";
    xdotool({"mousemove", "20", "20"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !note.closeButton()->isVisible(); }, 5s)) << "the close button stayed";

    // Dragging the sheet (its top margin, clear of the text and the button) moves the note.
    ASSERT_TRUE(drag(frame.topLeft() + QPoint(110, 9), frame.topLeft() + QPoint(110 + 80, 9 + 50)));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return noteFrame() == QRect(380, 300, 220, 220); }, 5s))
        << "moved to " << noteFrame().x() << "," << noteFrame().y();
    frame = noteFrame();

    // The right edge resizes, down to 120 points and no further.
    ASSERT_TRUE(drag(QPoint(frame.right() - 1, frame.center().y()), QPoint(frame.right() - 1 + 60, frame.center().y())));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return noteFrame().width() == 280; }, 5s)) << "width " << noteFrame().width();
    frame = noteFrame();
    ASSERT_TRUE(drag(QPoint(frame.right() - 1, frame.center().y()), QPoint(frame.right() - 1 - 250, frame.center().y())));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return noteFrame().width() == 120; }, 5s)) << "width " << noteFrame().width();
    EXPECT_EQ(note.width(), 120);
    EXPECT_EQ(note.noteMenu() != nullptr, true);
}

// The format keys of the note's menu work while the note has the keyboard.
TEST(StickyNoteWindowX11, FormatKeysWorkWhileTheNoteHasTheKeyboard)
{
    StickyNoteWindow note(GlobalPoint{200, 200});
    note.show();
    QRect frame;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(frame = noteFrame()).isNull(); }, 10s));
    xdotool({"mousemove", QString::number(frame.left() + 100), QString::number(frame.top() + 80), "click", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return note.textView()->hasFocus() && note.isActiveWindow(); }, 5s));
    xdotool({"type", "--delay", "20", "one two"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return note.plainText() == QStringLiteral("one two"); }, 5s));
    pressKeys(QStringLiteral("ctrl+shift+Left"));
    pressKeys(QStringLiteral("ctrl+u"));
    pressKeys(QStringLiteral("ctrl+shift+x"));
    pressKeys(QStringLiteral("ctrl+b"));
    const auto formatAt = [&](int position) {
        QTextCursor cursor(note.textView()->document());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return formatAt(5).fontWeight() > QFont::Medium; }, 5s));
    EXPECT_TRUE(formatAt(5).fontUnderline());
    EXPECT_TRUE(formatAt(5).fontStrikeOut());
    EXPECT_FALSE(formatAt(1).fontUnderline());
    pressKeys(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return formatAt(5).fontWeight() <= QFont::Medium; }, 5s)) << "undo takes back bold alone";
    EXPECT_TRUE(formatAt(5).fontStrikeOut());
}

// Unlocked notes are on every workspace; locked, on the one they are on.
TEST(StickyNoteWindowX11, LockingKeepsTheNoteToItsWorkspace)
{
    StickyNoteWindow note(GlobalPoint{200, 200});
    note.show();
    ASSERT_TRUE(TestEnvironment::waitFor([] { return !noteWindowID().isEmpty(); }, 10s));
    const auto desktopOf = [] {
        return QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xprop"), {"-id", noteWindowID(), "_NET_WM_DESKTOP"}));
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return desktopOf().contains(QStringLiteral("4294967295")); }, 5s)) << desktopOf().toStdString();
    note.toggleLockToDisplay();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return desktopOf().contains(QStringLiteral("= 0")); }, 5s)) << desktopOf().toStdString();
    note.toggleLockToDisplay();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return desktopOf().contains(QStringLiteral("4294967295")); }, 5s)) << desktopOf().toStdString();
}
