/*
 * Runs a real desktop panel on a temporary home folder and records which tray-item methods it
 * calls over D-Bus. start() writes the chosen panel's settings, gives the session bus the same
 * folder for the helpers it starts, launches a monitor and then the panel, and polls the bus until
 * a tray host is registered. The helpers at the top build the settings texts and make that poll.
 * methodsCalled() reads the monitor's output piece by piece and keeps the names between calls, and
 * the destructor stops the processes in reverse order of their start.
 */
#include "support/RealPanel.h"

#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// xfce4-panel's settings for panels spanning an edge each, given by their
// place ("p=10" the bottom edge, "p=6" the top, "p=1" the right), whether
// they stand upright, and their thickness: each holds an expanding
// separator, and the first one the tray after it, at its end.
struct XfcePanel {
    // Only the "p=" part; xfceSettings() adds the x and y after it.
    const char* position;
    // Written as mode 1; when false no mode is written, which leaves the panel to its default.
    bool upright;
    int size;
};

// Panels are numbered from 1, and plugin numbers run on across panels because all plugins share
// one list. Two panels give panel-1 with plugins 1 (separator) and 2 (systray), and panel-2 with
// plugin 3 (separator).
QByteArray xfceSettings(const std::vector<XfcePanel>& panels)
{
    QString ids;
    QString layout;
    QString plugins;
    int plugin = 0;
    for (std::size_t index = 0; index < panels.size(); ++index) {
        const XfcePanel& panel = panels[index];
        const int number = int(index) + 1;
        ids += QStringLiteral("    <value type=\"int\" value=\"%1\"/>\n").arg(number);
        QString held = QStringLiteral("        <value type=\"int\" value=\"%1\"/>\n").arg(++plugin);
        plugins += QStringLiteral("    <property name=\"plugin-%1\" type=\"string\" value=\"separator\">\n"
                                  "      <property name=\"expand\" type=\"bool\" value=\"true\"/>\n"
                                  "      <property name=\"style\" type=\"uint\" value=\"0\"/>\n"
                                  "    </property>\n").arg(plugin);
        if (index == 0) {
            held += QStringLiteral("        <value type=\"int\" value=\"%1\"/>\n").arg(++plugin);
            plugins += QStringLiteral("    <property name=\"plugin-%1\" type=\"string\" value=\"systray\"/>\n").arg(plugin);
        }
        // Each arg() call fills the lowest markers still left: the number takes %1, the pair %2
        // and %3, then the size %4 and the plugin list %5. A text put in early must therefore hold
        // no marker of its own.
        layout += QStringLiteral("    <property name=\"panel-%1\" type=\"empty\">\n"
                                 "      <property name=\"position\" type=\"string\" value=\"%2;x=0;y=0\"/>\n"
                                 "%3"
                                 "      <property name=\"length\" type=\"uint\" value=\"100\"/>\n"
                                 "      <property name=\"position-locked\" type=\"bool\" value=\"true\"/>\n"
                                 "      <property name=\"size\" type=\"uint\" value=\"%4\"/>\n"
                                 "      <property name=\"plugin-ids\" type=\"array\">\n%5      </property>\n"
                                 "    </property>\n")
                      .arg(number)
                      .arg(QString::fromLatin1(panel.position),
                           panel.upright ? QStringLiteral("      <property name=\"mode\" type=\"uint\" value=\"1\"/>\n") : QString())
                      .arg(panel.size)
                      .arg(held);
    }
    // The three texts go in with one arg() call, so nothing inside them is taken for a marker.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<channel name=\"xfce4-panel\" version=\"1.0\">\n"
                          "  <property name=\"configver\" type=\"int\" value=\"2\"/>\n"
                          "  <property name=\"panels\" type=\"array\">\n%1%2  </property>\n"
                          "  <property name=\"plugins\" type=\"empty\">\n%3  </property>\n"
                          "</channel>\n")
        .arg(ids, layout, plugins)
        .toUtf8();
}

// Each name in the plugins line refers to the section of that name below, so the two must be
// changed together.
const char lxqtSettings[] = R"([General]
__userfile__=true

[panel1]
plugins=spacer, statusnotifier
position=Bottom
desktop=0
panelSize=32
iconSize=22

[spacer]
type=spacer

[statusnotifier]
alignment=Right
type=statusnotifier
)";

// mate-panel keeps its layout in GSettings, here in GLib's key-file backend.
QString mateSettings(const QString& object, const QString& applet)
{
    // The object's name goes both into the list and into its own group's heading, since %1 is
    // replaced wherever it stands. The toplevel-id must likewise match the toplevel listed and
    // described above it.
    return QStringLiteral(R"([org/mate/panel/general]
toplevel-id-list=['bottom']
object-id-list=['%1']

[org/mate/panel/toplevels/bottom]
orientation='bottom'
expand=true
size=28

[org/mate/panel/objects/%1]
object-type='applet'
applet-iid='%2'
toplevel-id='bottom'
position=10
panel-right-stick=true
locked=true
)")
        .arg(object, applet);
}

// Makes the folders on the way first, as QFile creates only the file itself. A folder that could
// not be made shows as a failed open, and a short write counts as failure too.
bool writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// An error reply, as when no watcher is on the bus yet, counts as "not registered", so start() can
// poll this from the moment the panel is launched. One call blocks for two seconds at most.
bool hostRegistered()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage answer = QDBusConnection::sessionBus().call(ask, QDBus::Block, 2000);
    // Properties.Get wraps its value in a variant, which has to be unwrapped before it can be read
    // as a bool.
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
           answer.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

}  // namespace

RealPanel::RealPanel(Host host, Edges edges)
    : host_(host)
    , edges_(edges)
{
}

RealPanel::~RealPanel()
{
    // The panel first, then what it talks to.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
        QProcess& process = **it;
        if (process.state() == QProcess::NotRunning)
            continue;
        // Asked to end first and killed only after three seconds without an answer. The home
        // folder is a member declared before the processes, so it is removed after them.
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(1000);
        }
    }
    // The monitor is not in processes_ and needs a stop of its own; it only prints what it sees,
    // so it is killed without being asked.
    if (monitor_) {
        monitor_->kill();
        monitor_->waitForFinished(1000);
    }
}

QString RealPanel::name() const
{
    switch (host_) {
    case Host::xfcePanel:
        return QStringLiteral("xfce4-panel");
    case Host::lxqtPanel:
        return QStringLiteral("lxqt-panel");
    case Host::mateIndicator:
        return QStringLiteral("mate-panel with the Ayatana indicator applet");
    case Host::mateNotificationArea:
        return QStringLiteral("mate-panel's Notification Area");
    }
    return {};
}

// bottom() is the last row of the screen, not the one past it, so 27 is taken off for a height of
// 28. A 1920x1080 screen at the origin gives x 959, y 1052, width 960 and height 28, which covers
// rows 1052 to 1079.
QRect RealPanel::strip() const
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QRect(screen.center().x(), screen.bottom() - 27, screen.width() / 2, 28);
}

// The process returned stays owned by processes_. A failed launch is not reported here: the
// process is kept all the same, and start() finds it not running.
QProcess* RealPanel::run(const QString& program, const QStringList& arguments)
{
    const QString home = home_.path();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // Programs prefer the XDG folders to HOME where they are set, so values inherited from the
    // session would lead past the temporary home. Keep these the same as in setBusEnvironment().
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    // Makes GSettings read the key file under the config folder, where writeSettings() puts
    // mate-panel's layout.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    // These may be set for the test process itself; a Qt panel such as lxqt-panel would take them
    // over.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    // Panels talk a lot on their error output; it is not ours to judge.
    process->setStandardOutputFile(QProcess::nullDevice());
    // Appended, because several processes of one panel can share this log.
    process->setStandardErrorFile(home + QStringLiteral("/panel.log"), QIODevice::Append);
    process->start(program, arguments);
    // Returns once the program runs or has failed to start, so that its state can be checked
    // afterwards.
    process->waitForStarted();
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

// The helpers the bus starts on demand (xfce's settings daemon, mate's
// applets) read the same home folder as the panel, never the real one.
bool RealPanel::setBusEnvironment()
{
    const QString home = home_.path();
    // QtDBus can send this map type only after it is registered.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    // A helper started by the bus inherits the bus's environment and not the panel's, so the
    // values of run() are repeated here, with the display added.
    const QMap<QString, QString> environment{
        {QStringLiteral("HOME"), home},
        {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")},
        {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share")},
        {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache")},
        {QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime")},
        {QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile")},
        {QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1")},
        {QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY")},
    };
    // The bus applies this only to services it starts from now on, so it has to come before the
    // panel is launched.
    QDBusMessage update = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                         QStringLiteral("org.freedesktop.DBus"),
                                                         QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(environment);
    return QDBusConnection::sessionBus().call(update, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

void RealPanel::writeSettings()
{
    const QString config = home_.path() + QStringLiteral("/.config");
    QDir().mkpath(home_.path() + QStringLiteral("/runtime"));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(home_.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // edges_ matters to xfce4-panel only; the other panels are set up along the bottom whatever it
    // says.
    switch (host_) {
    case Host::xfcePanel:
        // One panel along the bottom holding the tray at its right end; or
        // one along the top and one down the right edge, each reserving its
        // strip, as a desktop with a top bar and a dock has. A panel reserves
        // a pixel more than its size: strips of 28 and 32 pixels, even, so
        // that they are whole points at 2x.
        writeFile(config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"),
                  edges_ == Edges::topAndRight ? xfceSettings({{"p=6", false, 27}, {"p=1", true, 31}})
                                               : xfceSettings({{"p=10", false, 28}}));
        break;
    case Host::lxqtPanel:
        writeFile(config + QStringLiteral("/lxqt/panel.conf"), lxqtSettings);
        break;
    case Host::mateIndicator:
        writeFile(config + QStringLiteral("/glib-2.0/settings/keyfile"),
                  mateSettings(QStringLiteral("indicator"), QStringLiteral("IndicatorAppletFactory::IndicatorApplet")).toUtf8());
        break;
    case Host::mateNotificationArea:
        writeFile(config + QStringLiteral("/glib-2.0/settings/keyfile"),
                  mateSettings(QStringLiteral("notification-area"),
                               QStringLiteral("NotificationAreaAppletFactory::NotificationArea"))
                      .toUtf8());
        break;
    }
}

// Each failure returns early with the panel's name before the reason, and `why` may be null.
// Processes launched before a failure keep running until the destructor stops them.
bool RealPanel::start(QString* why)
{
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = name() + QStringLiteral(": ") + reason;
        return false;
    };
    if (!home_.isValid())
        return fail(QStringLiteral("no home folder"));
    // xfwm4 starts xfce's settings daemon with the real home folder; the
    // panel would read and write its settings there.
    if (host_ == Host::xfcePanel &&
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.xfce.Xfconf")))
        return fail(QStringLiteral("xfce's settings daemon already runs on this desktop (xfwm4 started it) and "
                                   "would give the panel another home folder's settings"));
    writeSettings();
    if (!setBusEnvironment())
        return fail(QStringLiteral("the session bus refused the environment for the helpers it starts"));

    // Launched ahead of the panel, since calls made before it listens are not recorded. The
    // filters let only method calls through, not replies or signals, and standard output stays a
    // pipe for methodsCalled() to read.
    monitor_ = std::make_unique<QProcess>();
    monitor_->setStandardErrorFile(QProcess::nullDevice());
    monitor_->start(QStringLiteral("dbus-monitor"),
                    {QStringLiteral("--session"), QStringLiteral("type='method_call',interface='com.canonical.dbusmenu'"),
                     QStringLiteral("type='method_call',interface='org.kde.StatusNotifierItem'")});

    switch (host_) {
    case Host::xfcePanel:
        // The option keeps the panel from waiting for a window manager, which a test desktop may
        // not have.
        run(QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")});
        break;
    case Host::lxqtPanel:
        run(QStringLiteral("lxqt-panel"), {});
        break;
    case Host::mateIndicator:
        // The indicator applet shows the items that this service watches.
        run(QStringLiteral("/usr/libexec/ayatana-indicator-application/ayatana-indicator-application-service"), {});
        run(QStringLiteral("mate-panel"), {});
        break;
    case Host::mateNotificationArea:
        run(QStringLiteral("mate-panel"), {});
        break;
    }
    // Catches a missing program, or one that ended at once, before the long wait below.
    for (const auto& process : processes_)
        if (process->state() != QProcess::Running)
            return fail(process->program() + QStringLiteral(" did not start"));
    // A cold start of a panel on two busy cores takes seconds.
    if (!TestEnvironment::waitFor(hostRegistered, 60s))
        return fail(QStringLiteral("no tray host registered with the status-notifier watcher"));
    return true;
}

QStringList RealPanel::methodsCalled()
{
    // Takes what has arrived so far without waiting, so a call made just now may be missing until
    // the event loop has run.
    if (monitor_)
        monitored_ += monitor_->readAllStandardOutput();
    // Whole lines only; the rest waits for the monitor's next output.
    const qsizetype end = monitored_.lastIndexOf('\n') + 1;
    // A header line holding "interface=com.canonical.dbusmenu; member=GetLayout" yields GetLayout,
    // the second capture.
    static const QRegularExpression call(
        QStringLiteral("interface=(com\\.canonical\\.dbusmenu|org\\.kde\\.StatusNotifierItem); member=(\\w+)"));
    for (auto match = call.globalMatch(QString::fromUtf8(monitored_.left(end))); match.hasNext();) {
        const QString method = match.next().captured(2);
        if (!methods_.contains(method))
            methods_ << method;
    }
    // Drops what was parsed, so no line is read twice. With "abc\nde" held, `end` is 4 and "de"
    // stays; with no line break it is 0, and nothing is parsed or dropped.
    monitored_.remove(0, end);
    return methods_;
}
