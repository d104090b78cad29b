#include "Platform/SingleInstance.h"

#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int connectTimeoutMs = 1000;
// The running instance answers from its main thread, which may be busy for a
// moment (grabbing the screen for a capture the previous link started); a
// slow answer is not a lost one.
constexpr int acknowledgementTimeoutMs = 10000;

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

SingleInstance::Role SingleInstance::start(const QString& message)
{
    XdgPaths::ensureUserOnlyDir(folder_);
    lock_ = std::make_unique<QLockFile>(folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);  // a lock is stale only when its process is gone
    if (!lock_->tryLock(5000))
        return sendToRunning(message) ? Role::secondary : Role::failed;

    // Under the lock: whoever listens now is the running instance.
    Role role = Role::failed;
    if (sendToRunning(message))
        role = Role::secondary;
    else if (listen())
        role = Role::primary;
    lock_->unlock();
    return role;
}

bool SingleInstance::sendToRunning(const QString& message)
{
    return handOver(message) == HandOver::delivered;
}

SingleInstance::HandOver SingleInstance::handOver(const QString& message)
{
    if (!QFile::exists(socketPath()))
        return HandOver::noListener;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(connectTimeoutMs))
        return HandOver::noListener;
    socket.write(message.left(maximumMessageLength / 4).toUtf8() + '\n');
    if (!socket.waitForBytesWritten(acknowledgementTimeoutMs))
        return HandOver::failed;
    // Wait for the acknowledgement so the link is in the running instance's
    // hands before this process exits.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(acknowledgementTimeoutMs))
            return HandOver::failed;
    return socket.readLine().trimmed() == "ok" ? HandOver::delivered : HandOver::failed;
}

bool SingleInstance::listen()
{
    QLocalServer::removeServer(socketPath());  // a stale socket from a crashed instance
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maximumMessageLength)
                    socket->abort();
                return;
            }
            const QString message = QString::fromUtf8(socket->readLine(maximumMessageLength)).trimmed();
            socket->write("ok\n");
            socket->flush();
            Q_EMIT messageReceived(message);
        });
    }
}
