#include "Platform/StatusNotifierService.h"

#include "Core/Logger.h"
#include "Platform/DBusMenuExporter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStandardPaths>
#include <QtEndian>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuObjectPath = QStringLiteral("/MenuBar");
const QString installedIconName = QStringLiteral("pelloquin");
// Any size that `cmake --install` puts into the theme proves the icon is there.
const QString installedIconFile = QStringLiteral("hicolor/48x48/apps/pelloquin.png");
// Farther than this from the pointer (Qt logical pixels), a point a panel
// sends with a click is not where the user clicked: mate's Notification
// Area sends (0, 25) for an icon at the other end of the screen.
constexpr int farFromPointer = 96;

// A point in the X server's pixels as Qt's logical pixels: each screen keeps
// its origin and scales what lies beyond it.
QPoint logicalPoint(QPoint device)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        const QRect native(geometry.topLeft(), geometry.size() * ratio);
        if (native.contains(device))
            return geometry.topLeft() + (device - geometry.topLeft()) / ratio;
    }
    return device;
}

}  // namespace

bool StatusNotifierService::isHostAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcherService))
        return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage answer = bus.call(ask, QDBus::Block, 1000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return false;
    return answer.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

StatusNotifierService::StatusNotifierService(const QIcon& icon, const QString& title, QObject* parent)
    : QObject(parent)
    , icon_(icon)
    , title_(title)
    , exporter_(new DBusMenuExporter(this))
{
    DBusMenuTypes::registerTypes();
    findIcon();
    static int count = 0;
    serviceName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

StatusNotifierService::~StatusNotifierService()
{
    if (!shown_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(itemPath);
    bus.unregisterObject(menuObjectPath);
    bus.unregisterService(serviceName_);
}

bool StatusNotifierService::show()
{
    if (shown_)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto exported = QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals |
                          QDBusConnection::ExportAllProperties;
    if (!bus.registerObject(itemPath, this, exported) || !bus.registerObject(menuObjectPath, exporter_, exported) ||
        !bus.registerService(serviceName_)) {
        Logger::shared().warning(QStringLiteral("Status notifier item could not be put on the session bus: ") +
                                 bus.lastError().message());
        bus.unregisterObject(itemPath);
        bus.unregisterObject(menuObjectPath);
        return false;
    }
    shown_ = true;
    // A panel that restarts starts a new watcher: register with it again.
    watcher_ = new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { registerWithWatcher(); });
    registerWithWatcher();
    return true;
}

void StatusNotifierService::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    QDBusConnection::sessionBus().asyncCall(call);
    Logger::shared().info(QStringLiteral("Status notifier item registered as ") + serviceName_);
}

void StatusNotifierService::setMenu(QMenu* menu)
{
    exporter_->setMenu(menu);
}

QDBusObjectPath StatusNotifierService::menuPath() const
{
    return QDBusObjectPath(menuObjectPath);
}

DBusImageList StatusNotifierService::iconPixmap() const
{
    DBusImageList images;
    for (int size : {16, 22, 24, 32, 48}) {
        const QImage image = icon_.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        DBusImage pixmap;
        pixmap.width = image.width();
        pixmap.height = image.height();
        pixmap.pixels.resize(qsizetype(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        images << pixmap;
    }
    return images;
}

// Beside the built program (its build folder) or in the prefix it was
// installed to, the icon comes with a theme path, as the prefix may lie
// outside the folders panels search; installed where panels look (the
// user's or the system's data folders), the name alone finds it. Nowhere,
// the item sends no name, so a panel draws the pixmap instead of a
// placeholder.
void StatusNotifierService::findIcon()
{
    const QString program = QCoreApplication::applicationDirPath();
    for (const QString& root : {program + QStringLiteral("/icons"), program + QStringLiteral("/../share/icons")}) {
        if (QFileInfo::exists(root + u'/' + installedIconFile)) {
            iconName_ = installedIconName;
            iconThemePath_ = QDir::cleanPath(root);
            return;
        }
    }
    if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("icons/") + installedIconFile).isEmpty())
        iconName_ = installedIconName;
}

void StatusNotifierService::setToolTip(const QString& text)
{
    if (text == toolTipText_)
        return;
    toolTipText_ = text;
    Q_EMIT NewToolTip();
}

// The menu opens where the user just clicked: at the point the panel sends
// when that is by the pointer, else (no point, or a made-up one) at the pointer.
QPoint StatusNotifierService::menuPoint(int x, int y) const
{
    const QPoint pointer = QCursor::pos();
    const QPoint sent = logicalPoint(QPoint(x, y));
    return (sent - pointer).manhattanLength() > farFromPointer ? pointer : sent;
}

void StatusNotifierService::Activate(int x, int y)
{
    Q_EMIT menuRequested(menuPoint(x, y));
}

void StatusNotifierService::SecondaryActivate(int x, int y)
{
    Q_EMIT menuRequested(menuPoint(x, y));
}

void StatusNotifierService::ContextMenu(int x, int y)
{
    Q_EMIT menuRequested(menuPoint(x, y));
}

void StatusNotifierService::Scroll(int, const QString&) {}
