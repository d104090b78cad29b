#include "Platform/SingleInstance.h"

#include "Core/Logger.h"
#include "Platform/XdgPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int connectTimeoutMs = 1000;
// Between two attempts to reach a running instance that takes no connection.
constexpr unsigned long retryPauseMs = 200;

// Only a process of the same user may talk to us: the socket lives in a
// user-only folder, and the peer's credentials are checked as well.
bool peerIsSameUser(QLocalSocket* socket)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

void reply(QLocalSocket* socket, const char* answer)
{
    socket->write(answer);
    socket->flush();
    socket->disconnectFromServer();
}
}  // namespace

SingleInstance::SingleInstance(QString name, QString folder, QObject* parent)
    : QObject(parent)
    , name_(std::move(name))
    , folder_(folder.isEmpty() ? XdgPaths::runtimeDir() : std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

QString SingleInstance::socketPath() const
{
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".socket");
}

bool SingleInstance::isSendable(const QString& message)
{
    if (message.contains(QLatin1Char('\n')) || message.contains(QLatin1Char('\r')))
        return false;
    return message.toUtf8().size() + 1 <= maximumMessageLength;
}

SingleInstance::Role SingleInstance::start(const QString& message, std::chrono::milliseconds patience)
{
    XdgPaths::ensureUserOnlyDir(folder_);
    lock_ = std::make_unique<QLockFile>(folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);  // a lock is stale only when its process is gone
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock_->tryLock(0)) {
            // No live process holds the lock, so whatever socket is left
            // belongs to a dead instance. The lock is kept while we run.
            if (listen())
                return Role::primary;
            lock_->unlock();
            return Role::failed;
        }
        // A live instance holds the lock: it listens, or is about to, or is
        // too busy to accept. Never take its place; wait for it.
        switch (handOver(message, std::max(patience - std::chrono::milliseconds(waited.elapsed()), std::chrono::milliseconds(connectTimeoutMs)))) {
        case HandOver::delivered:
            return Role::secondary;
        case HandOver::refused:
            return Role::refused;
        case HandOver::failed:
            return Role::busy;  // it may still act on the message: never send it twice
        case HandOver::noListener:
            break;
        }
        if (waited.elapsed() >= patience.count())
            return Role::busy;
        QThread::msleep(retryPauseMs);
    }
}

SingleInstance::HandOver SingleInstance::handOver(const QString& message, std::chrono::milliseconds acknowledgementTimeout)
{
    if (!isSendable(message))
        return HandOver::refused;
    if (!QFile::exists(socketPath()))
        return HandOver::noListener;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(connectTimeoutMs))
        return HandOver::noListener;
    socket.write(message.toUtf8() + '\n');
    const int timeoutMs = int(acknowledgementTimeout.count());
    if (!socket.waitForBytesWritten(timeoutMs))
        return HandOver::failed;
    // Wait for the answer so the link is in the running instance's hands
    // before this process exits.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return HandOver::failed;
    const QByteArray answer = socket.readLine().trimmed();
    if (answer == "ok")
        return HandOver::delivered;
    return answer == "refused" ? HandOver::refused : HandOver::failed;
}

bool SingleInstance::listen()
{
    QLocalServer::removeServer(socketPath());  // a stale socket from a dead instance
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
    }
}

// A message is one line, the whole of what the peer sends: a second line, or
// a line too long to be one link, is refused as a whole rather than acted on
// in part.
void SingleInstance::readMessage(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= maximumMessageLength) {
            socket->disconnect(this);
            Logger::shared().warning(QStringLiteral("Refused a message from a later start: longer than one link may be"));
            reply(socket, "refused\n");
        }
        return;
    }
    socket->disconnect(this);  // one message per connection
    const QByteArray line = socket->readLine(maximumMessageLength + 1);
    if (!line.endsWith('\n') || socket->bytesAvailable() > 0) {
        Logger::shared().warning(QStringLiteral("Refused a message from a later start: it held more than one link"));
        reply(socket, "refused\n");
        return;
    }
    reply(socket, "ok\n");
    Q_EMIT messageReceived(QString::fromUtf8(line).trimmed());
}

QString SingleInstance::undeliveredText(const QString& link, Role role)
{
    const QString shown = link.isEmpty() ? QStringLiteral("(no link)") : link.left(200);
    switch (role) {
    case Role::busy:
        return QStringLiteral("Pelloquin is running but did not confirm %1 in time; it may still act on it.").arg(shown);
    case Role::refused:
        return QStringLiteral("Pelloquin refused %1: a link is one line of at most %2 bytes.")
            .arg(shown)
            .arg(maximumMessageLength - 1);
    default:
        return QStringLiteral("Pelloquin could not reach its running instance or become one.");
    }
}
