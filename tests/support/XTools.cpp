/*
 * Drives the test desktop through its command-line tools and, to look for a compositor, through
 * xcb directly. The functions run a tool and turn its exit code or its text into a value. The
 * classes change the desktop for as long as they live: the constructor makes the change, ok() or
 * started(), where there is one, tells whether it took, and the destructor undoes it. The two
 * monitor classes also wait until Qt reports the change, since the end of xrandr does not mean
 * that this process has handled it yet.
 */
#include "support/XTools.h"

#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>

namespace XTools {

// `ok` must not be null, as it is written in every case. What the program printed comes back even
// after a timeout, so only `ok` tells whether it is complete.
QByteArray runServing(const QString& program, const QStringList& arguments, bool* ok, std::chrono::seconds timeout)
{
    QProcess process;
    // Recognition's worker threads only fight each other on a busy machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = TestEnvironment::waitFor([&] { return process.state() == QProcess::NotRunning; }, timeout);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

bool xdotool(const QStringList& arguments)
{
    bool ok = false;
    runServing(QStringLiteral("xdotool"), arguments, &ok);
    return ok;
}

bool clickAt(QPoint global, int button)
{
    return xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click",
                    QString::number(button)});
}

QByteArray clipboard(const QString& type)
{
    bool ok = false;
    const QByteArray data = runServing(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-o"}, &ok);
    return ok ? data : QByteArray();
}

namespace {
// Halves of the 1920 x 1080 test screen, at the millimetres Xvfb reports.
const QString leftHalf = QStringLiteral("960/254x1080/286+0+0");
// Pixels over millimetres for each side, then the offset: 960 pixels at 96 per inch are 10 inches,
// or 254 mm, and this half starts at x 960.
const QString rightHalf = QStringLiteral("960/254x1080/286+960+0");
}  // namespace

TwoMonitors::TwoMonitors()
{
    bool left = false;
    bool right = false;
    TestEnvironment::runProgram("xrandr", {"--setmonitor", "pelloquin-left", leftHalf, "screen"}, &left);
    // An output can belong to one monitor only, and the left half has taken the single one, so the
    // right half names none.
    TestEnvironment::runProgram("xrandr", {"--setmonitor", "pelloquin-right", rightHalf, "none"}, &right);
    ok_ = left && right && TestEnvironment::waitFor([] { return QGuiApplication::screens().size() == 2; });
}

TwoMonitors::~TwoMonitors()
{
    TestEnvironment::runProgram("xrandr", {"--delmonitor", "pelloquin-left"});
    TestEnvironment::runProgram("xrandr", {"--delmonitor", "pelloquin-right"});
    TestEnvironment::waitFor([] { return QGuiApplication::screens().size() == 1; });
}

namespace {

// The name of the output that shows the screen, as xrandr lists it.
QString connectedOutput()
{
    // The search has a space before "connected", which keeps out lines that say "disconnected".
    // From "screen connected 1920x1080" the first word, "screen", is taken.
    const QString listing = QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xrandr"), {}));
    for (const QString& line : listing.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral(" connected")))
            return line.section(QLatin1Char(' '), 0, 0);
    return {};
}

// The primary screen's size in the X server's own pixels, whatever scale
// this process draws at.
QSize primaryScreenPixels()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Qt gives the size divided by the scale: 960x540 at a ratio of 2 is 1920x1080 again.
    return (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
}

bool primaryScreenIs(QSize size)
{
    return TestEnvironment::waitFor([&] { return primaryScreenPixels() == size; });
}

}  // namespace

ScreenSize::ScreenSize(QSize size)
    : output_(connectedOutput())
    , mode_(QStringLiteral("pelloquin-%1x%2").arg(size.width()).arg(size.height()))
    , before_(primaryScreenPixels())
{
    if (output_.isEmpty())
        return;
    // Xvfb shows any timing; these are a plain 60 Hz mode's.
    const int w = size.width();
    const int h = size.height();
    QStringList mode = {QStringLiteral("--newmode"), mode_, QStringLiteral("85.5")};
    // Across and then down: shown size, sync start, sync end and total. For 1366x768 the totals
    // are 1792 and 798, and 85.5 MHz over their product gives about 59.8 Hz.
    for (int value : {w, w + 70, w + 213, w + 426, h, h + 3, h + 6, h + 30})
        mode << QString::number(value);
    bool made = false;
    bool added = false;
    bool set = false;
    TestEnvironment::runProgram(QStringLiteral("xrandr"), mode, &made);
    TestEnvironment::runProgram(QStringLiteral("xrandr"), {QStringLiteral("--addmode"), output_, mode_}, &added);
    TestEnvironment::runProgram(QStringLiteral("xrandr"), {QStringLiteral("--output"), output_, QStringLiteral("--mode"), mode_}, &set);
    ok_ = made && added && set && primaryScreenIs(size);
}

ScreenSize::~ScreenSize()
{
    if (output_.isEmpty())
        return;
    // The X server does not remove a mode that is in use or still tied to an output, so the old
    // mode comes back first, then the added one leaves the output and last the server.
    const QString before = QStringLiteral("%1x%2").arg(before_.width()).arg(before_.height());
    TestEnvironment::runProgram(QStringLiteral("xrandr"), {QStringLiteral("--output"), output_, QStringLiteral("--mode"), before});
    TestEnvironment::runProgram(QStringLiteral("xrandr"), {QStringLiteral("--delmode"), output_, mode_});
    TestEnvironment::runProgram(QStringLiteral("xrandr"), {QStringLiteral("--rmmode"), mode_});
    primaryScreenIs(before_);
}

QList<int> propertyNumbers(const QString& xpropLine)
{
    // Only what follows the first = is searched, so digits in the property's name do not count. A
    // line without one, as xprop prints for a property that is not set, gives an empty list.
    QList<int> found;
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    for (auto match = number.globalMatch(xpropLine.section(QLatin1Char('='), 1)); match.hasNext();)
        found << match.next().captured(0).toInt();
    return found;
}

QRect workArea()
{
    const QList<int> area = propertyNumbers(QString::fromUtf8(
        TestEnvironment::runProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")})));
    // The property holds four numbers for each virtual desktop; the first desktop's are used.
    return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
}

bool compositorRunning()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // Stays false when the connection, the atom or the reply fails.
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
            std::free(atom);
        }
    }
    xcb_disconnect(connection);
    return owned;
}

QStringList stackingOrder()
{
    bool ok = false;
    const QString text = QString::fromUtf8(runServing(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"}, &ok));
    QStringList ids;
    const qsizetype hash = text.indexOf(u'#');
    if (!ok || hash < 0)
        return ids;
    // xprop prints the ids in hexadecimal after the #: 0x1200003 becomes 18874371.
    for (const QString& id : text.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
        ids << QString::number(id.trimmed().toULongLong(nullptr, 16));
    return ids;
}

DesktopProgram::DesktopProgram(const QString& program, const QStringList& arguments)
    : process_(std::make_unique<QProcess>())
{
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->start(program, arguments);
    process_->waitForStarted();
}

DesktopProgram::~DesktopProgram()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    // The program is asked to end first, so that it can tidy up, and is killed only after three
    // seconds.
    process_->terminate();
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(1000);
    }
}

bool DesktopProgram::started() const
{
    // False again once the program has ended, however well it started.
    return process_->state() == QProcess::Running;
}

void DesktopProgram::kill()
{
    process_->kill();
    process_->waitForFinished(3000);
}

BusyCores::BusyCores()
{
    for (int core = 0; core < QThread::idealThreadCount(); ++core) {
        auto loop = std::make_unique<QProcess>();
        // The loop uses shell builtins only, so each sh keeps a core busy by itself, and it runs
        // until it is killed.
        loop->start(QStringLiteral("sh"), {"-c", "while :; do :; done"});
        if (loop->waitForStarted())
            loops_.push_back(std::move(loop));
    }
}

BusyCores::~BusyCores()
{
    for (auto& loop : loops_) {
        loop->kill();
        loop->waitForFinished(1000);
    }
}

}  // namespace XTools
