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
#include <QImage>
#include <QtEndian>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuObjectPath = QStringLiteral("/MenuBar");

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

void StatusNotifierService::Activate(int x, int y)
{
    Q_EMIT menuRequested(QPoint(x, y));
}

void StatusNotifierService::SecondaryActivate(int x, int y)
{
    Q_EMIT menuRequested(QPoint(x, y));
}

void StatusNotifierService::ContextMenu(int x, int y)
{
    Q_EMIT menuRequested(QPoint(x, y));
}

void StatusNotifierService::Scroll(int, const QString&) {}
