#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// The desktop's own command-line tools as a user's other programs: xdotool
// for the pointer and keys, xclip for the clipboard, xrandr for monitors.
// Each runs while our event loop keeps serving, since the tool may wait on
// us (for the clipboard we own, or the pixels of a window we show).
namespace XTools {

// Runs `program`; true in `ok` when it exited with 0 within ten seconds.
QByteArray runServing(const QString& program, const QStringList& arguments, bool* ok,
                      std::chrono::seconds timeout = std::chrono::seconds(10));

// xdotool with these arguments; true when it exited with 0.
bool xdotool(const QStringList& arguments);
// Moves the pointer to `global` and clicks `button` there.
bool clickAt(QPoint global, int button = 1);
// What another program pastes from the clipboard as `type`; empty when it
// holds nothing of that kind.
QByteArray clipboard(const QString& type);

// Splits the one screen of the test desktop into two monitors side by side
// for as long as it lives, the way a second monitor appears to programs.
class TwoMonitors {
public:
    TwoMonitors();
    ~TwoMonitors();
    TwoMonitors(const TwoMonitors&) = delete;
    TwoMonitors& operator=(const TwoMonitors&) = delete;
    // True once Qt reports both monitors.
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Gives the test desktop's one screen another size (a mode of that size
// is added where the X server has none) for as long as it lives, the way a
// smaller monitor appears to programs; the screen's own size comes back after.
class ScreenSize {
public:
    explicit ScreenSize(QSize size);
    ~ScreenSize();
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;
    // True once Qt reports the screen at the new size.
    bool ok() const { return ok_; }

private:
    QString output_;
    QString mode_;
    QSize before_;
    bool ok_ = false;
};

// True while a compositing manager owns the screen's compositing selection.
bool compositorRunning();

// The numbers of a property as xprop prints it
// ("_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 24, 1").
QList<int> propertyNumbers(const QString& xpropLine);

// The desktop's work area (the screen less the panels' struts), in the
// screen's pixels; null where the window manager sets none.
QRect workArea();

// The window ids of the window manager's stacking list, bottom first, in
// xdotool's notation (decimal).
QStringList stackingOrder();

// Another desktop program run for as long as this object lives (a
// compositor, a window manager that replaces ours, a wallpaper setter); it is
// stopped when the object goes.
class DesktopProgram {
public:
    DesktopProgram(const QString& program, const QStringList& arguments);
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;
    bool started() const;
    // Ends it at once (SIGKILL), as a crash or an out-of-memory kill does:
    // it has no moment to tidy up after itself.
    void kill();

private:
    std::unique_ptr<QProcess> process_;
};

// A machine under heavy load: a busy loop on every core this process may
// use, for as long as the object lives.
class BusyCores {
public:
    BusyCores();
    ~BusyCores();
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};

}  // namespace XTools
