#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

// Journeys drive the built program from outside, as a person does: the
// pointer and keys (xdotool), the clipboard (xclip), links handed to a second
// start, and the files it writes. Each journey gets a profile of its own (HOME
// and every XDG folder), so every start is a first run unless the journey
// writes preferences first.
namespace Journey {

using namespace std::chrono_literals;

// The built program.
QString programBinary();

// xdotool with these arguments; true when it exited with 0.
bool xdotool(const QStringList& arguments);
// Presses a key combination in xdotool's notation ("super+shift+c").
bool pressKeys(const QString& keys);
// Presses the left button at `from`, moves in steps to `to`, releases.
bool drag(QPoint from, QPoint to, int steps = 10);

// The whole screen as it is now, in device pixels.
QImage grabScreen();
// How many pixels of `screen` inside `area` differ from `expected` placed
// with its top-left corner at `origin`, leaving out squares of `corner`
// pixels at the area's corners (where a pinned capture's corners are rounded)
// and a rim of `rim` pixels along its edges (where it draws its edge line).
int mismatches(const QImage& screen, const QRect& area, const QImage& expected, QPoint origin, int corner = 0,
               int rim = 0);

// Frames text selection draws around the lines it recognised in a capture:
// light grey over the dimmed picture for a line found, blue for one selected.
enum class TextFrame { found, selected };
// Pixels of the upper half of the capture at `area` (clear of the capture's
// edge, and of the selection's toolbar until recognition has found the lines
// and may send it to the top) that show `frame`; none show before
// recognition has found the lines.
int textFramePixels(const QRect& area, TextFrame frame);

// The rounded corners of a pinned capture on an unscaled screen: what a
// comparison of its pixels leaves out.
constexpr int pinnedCorner = 10;

// The clipboard as another program reads it; null or empty when it holds
// nothing of that kind. Never blocks our event loop, which may own the
// clipboard.
QImage clipboardImage();
QString clipboardText();

// Visible top-level windows of a process: id and frame in screen pixels.
struct Window {
    QString id;
    QRect frame;
    QString name;
};
QList<Window> windowsOf(qint64 pid);
// `text` as a POSIX regular expression that matches it literally (xdotool's --name).
QString posixPattern(const QString& text);
// Visible windows whose title is exactly `name`.
QList<Window> windowsNamed(const QString& name);
// Gives the keyboard to the visible window titled `name`.
bool activateWindowNamed(const QString& name);
bool waitForWindowNamed(const QString& name, std::chrono::milliseconds timeout = 10s);
// The id of the window the window manager reports as active (the one the
// keyboard goes to), in xdotool's notation; empty when none is.
QString activeWindow();
// Waits until the window manager reports the window titled `name` as the
// active one (the one the keyboard goes to), without doing anything for it.
bool waitForActiveWindowNamed(const QString& name, std::chrono::milliseconds timeout = 10s);

// Where the program's tray icon sits, or a null point when no tray host shows it.
QPoint trayIconCenter(qint64 pid);
// Opens the tray icon's menu of process `pid` with a right click and gives
// back the menu's frame; an empty rectangle when no menu opened. "Down" then
// reaches the first item, "Up" the last.
QRect openTrayMenu(qint64 pid);

// Where the line reading `text` is inside `area` of the screen, as text
// recognition reads it (words joined by single spaces, case ignored); an
// empty rectangle when no line reads so. Menus are found by what they say,
// not by where an item happens to sit.
QRect findTextOnScreen(const QRect& area, const QString& text);
// Everything text recognition reads inside `area` of the screen, line by line.
QString textOnScreen(const QRect& area);
// Where the push button titled `title` is inside `area` of the screen: a light
// box that text recognition reads as the title (case and punctuation ignored)
// when read alone. Recognition of the whole area passes over text inside
// boxes on a dark ground, as on a dark toolbar. Empty when none reads so.
QRect findButtonOnScreen(const QRect& area, const QString& title);
// Clicks the item reading `title` in the open menu whose frame is `menu`.
bool clickMenuItem(const QRect& menu, const QString& title);

// A frameless window showing a known picture: the "wallpaper" a journey captures.
class PictureWindow : public QWidget {
public:
    explicit PictureWindow(const QImage& picture, QPoint topLeft);
    void setPicture(const QImage& picture);
    // Shows the window and waits until the X server shows its pixels.
    bool showAndWait();
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

// The fixture every journey uses: a fresh profile, the built program, and a
// folder of step screenshots that is kept (and printed) when the journey fails,
// or always under the folder that PELLOQUIN_JOURNEY_SHOTS names.
class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // --- The profile
    QString profilePath() const { return profile_->path(); }
    QString logPath() const;
    QString logText() const;
    // Writes these preferences before the program starts.
    void writePreferences(const QJsonObject& values);
    // Preferences of a user who has finished the first-run windows.
    static QJsonObject setUpDone();
    QProcessEnvironment environment() const;
    // Puts a shell script named `name` first on the program's PATH: a stand-in
    // for a desktop tool (xdg-open, xdg-email) that records what it is given.
    void installFakeProgram(const QString& name, const QString& script);
    QString fakeProgramsPath() const;

    // --- The program
    // Starts `binary` instead of the built program from now on (an installed copy).
    void useProgram(const QString& binary) { binary_ = binary; }
    void startProgram(const QStringList& arguments = {}, const QProcessEnvironment& extra = {});
    // From now on the program starts without root's power to read and write
    // any file (the tests run as root), so a file or folder without
    // permission stops it as it stops an ordinary user.
    void startWithOrdinaryFileAccess() { ordinaryFileAccess_ = true; }
    // From now on the program starts as the account `uid` (its group of the
    // same number), as another user of this computer starts it; the tests
    // run as root to do so. The profile must be that account's.
    void startAsAccount(long uid) { account_ = uid; }
    // The program's later starts write what they say on the terminal's error
    // output to a file of the profile, read by errorOutput(), instead of the
    // test's own.
    void keepErrorOutput() { keepErrorOutput_ = true; }
    QString errorOutput() const;
    // From now on the program starts under the administrator's policy
    // `managed` (the managed preferences' JSON), as root's file, also when
    // the tests run as an ordinary user (see AdministeredRoot).
    void administerWith(const QByteArray& managed);
    // Stops it as a session would (SIGTERM), killing it if it hangs.
    void stopProgram();
    QProcess* program() const { return program_.get(); }
    qint64 pid() const { return program_ ? program_->processId() : 0; }
    // True once the log holds `line` at least `count` times.
    bool waitForLog(const QString& line, int count = 1, std::chrono::milliseconds timeout = 20s);
    int logCount(const QString& line) const;
    // Starts the program until it has finished its set-up and holds its hotkeys.
    void startReadyProgram(const QStringList& arguments = {}, const QProcessEnvironment& extra = {});

    // --- Steps a user takes
    // Opens the tray icon's menu with a right click and picks an item by
    // keyboard: "Down" reaches the first item, "Up" the last, "Up Up" the one above it.
    void chooseFromTrayMenu(const QString& key);
    // Starts a capture by the new-capture hotkey and waits for the selection panels.
    bool startCaptureByHotkey();
    // Waits until the selection panels cover the screen.
    bool waitForSelectionPanels();
    // Drags `area` out and waits until its capture is pinned.
    bool dragAndPin(const QRect& area);
    // The opening of the journeys about one capture: the set-up program over
    // `wallpaper` (showing `picture`), `area` pinned by the hotkey and a drag,
    // then the wallpaper gone and the capture showing what was under it.
    void pinOverWallpaper(PictureWindow& wallpaper, const QImage& picture, const QRect& area);
    // Waits until the screen shows `expected` at `origin` inside `area`,
    // corners of `corner` pixels left out (and, with corners, the edge line).
    bool waitForPixels(const QRect& area, const QImage& expected, QPoint origin, int corner = pinnedCorner,
                       std::chrono::milliseconds timeout = 10s);
    // The program's visible window whose frame covers `area`, if any.
    QString windowCovering(const QRect& area) const;
    // Starts a capture by the hotkey and pins `area`.
    bool pin(const QRect& area) { return startCaptureByHotkey() && dragAndPin(area); }
    // The pinned capture over `area`, once the window manager shows it.
    QString captureOver(const QRect& area) const;
    // The frame of the program's visible window with this id; empty when it
    // is not shown.
    QRect frameOf(const QString& id) const;
    // Gives the pinned capture over `area` the keyboard as a user does, by
    // pressing it: the window manager hands a pressed window the keyboard. A
    // click would close it under the default close-click preference, so the
    // pointer travels past the click distance and back before the release,
    // and the capture stays where it was. False when it did not get the keyboard.
    bool pressCapture(const QRect& area);

    // Opens the tray icon's menu with a right click and presses `keys` in it
    // ("Down" reaches the first item, "Up" the last), then Return. False, with
    // the reason in `why`, when no icon or menu shows.
    bool chooseFromTrayMenu(const QStringList& keys, QString* why = nullptr);

    // Right-clicks the middle of `area` (a pinned capture) and waits for its
    // menu: a tall window of ours whose corner is at the click. Its frame, or
    // an empty rectangle when none opened.
    QRect openMenuOver(const QRect& area);
    // Opens the capture's menu over `area` and clicks the item reading `title`.
    bool chooseFromCaptureMenu(const QRect& area, const QString& title, QString* why = nullptr);
    // Opens the capture's menu over `area`, its item `submenu`, and clicks
    // the item reading `item` in the submenu that opens beside it. False,
    // with the reason in `why`, when a menu or an item does not show.
    bool chooseFromCaptureSubmenu(const QRect& area, const QString& submenu, const QString& item, QString* why);

    // Right-clicks the one note window named `noteTitle`, waits for its own
    // menu and takes the item `fromBottom` places from its end (1: the last)
    // with the keyboard, as a user does. False when no single note or no
    // menu showed.
    bool chooseFromNoteMenu(const QString& noteTitle, int fromBottom);
    // Opens the tray icon's menu and clicks the item reading `title`. False,
    // with the reason in `why`, when no icon, menu or such item shows.
    bool chooseTrayMenuItem(const QString& title, QString* why = nullptr);
    // The frame of the tray menu once it is open, after a right click on the
    // icon; empty, with the reason in `why`, when it did not open.
    QRect openTrayMenuOfProgram(QString* why);

    // Saves the screen as the next numbered step.
    void screenshot(const QString& step);

private:
    std::unique_ptr<QTemporaryDir> profile_;
    std::unique_ptr<QProcess> program_;
    QString binary_ = programBinary();
    bool ordinaryFileAccess_ = false;
    long account_ = -1;
    bool keepErrorOutput_ = false;
    bool administered_ = false;
    QString shots_;
    bool keepShots_ = false;
    int step_ = 0;
};

}  // namespace Journey
