#include "Platform/SingleInstance.h"

#include "Core/Logger.h"
#include "Platform/XdgPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>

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

namespace {
QString ownRuntimeFolder()
{
    const QString own = XdgPaths::privateRuntimeDir();
    return own.isEmpty() ? XdgPaths::runtimeDir() : own;
}
}  // namespace

SingleInstance::SingleInstance(QString name, QString folder, QString socketFolder, QObject* parent)
    : QObject(parent)
    , name_(std::move(name))
    , folder_(folder.isEmpty() ? XdgPaths::appDataDir() : folder)
    , socketFolder_(!socketFolder.isEmpty() ? std::move(socketFolder) : !folder.isEmpty() ? folder : ownRuntimeFolder())
    , lockFolder_(folder_)
{
}

SingleInstance::~SingleInstance()
{
    stopListening();
}

QString SingleInstance::socketPath() const
{
    const QByteArray profile = QFile::encodeName(QDir(folder_).absolutePath());
    const QByteArray key = QCryptographicHash::hash(profile, QCryptographicHash::Sha256).toHex().left(16);
    return socketFolder_ + QLatin1Char('/') + name_ + QLatin1Char('-') + QString::fromLatin1(key) + QStringLiteral(".socket");
}

QString SingleInstance::lockPath() const
{
    return lockFolder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock");
}

QString SingleInstance::recordPath() const
{
    return lockFolder_ + QLatin1Char('/') + name_ + QStringLiteral(".instance");
}

bool SingleInstance::isSendable(const QString& message)
{
    return LinkHandOver::isSendable(message.toUtf8().toStdString());
}

// The data folder holds the lock when it can; the runtime folder when it
// cannot (a read-only or full disk, no permission), since one instance per
// runtime folder is the best left then. A start is never refused for want of
// a lock: with none to be had at all, it runs unguarded.
InstanceLock::Outcome SingleInstance::takeFirstLock()
{
    if (XdgPaths::ensureUserOnlyDir(folder_)) {
        lock_ = std::make_unique<InstanceLock>(QFile::encodeName(lockPath()).toStdString());
        const InstanceLock::Outcome outcome = lock_->tryTake();
        if (outcome != InstanceLock::Outcome::unavailable)
            return outcome;
        lockProblem_ = lockPath() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(lock_->error()));
    } else {
        lockProblem_ = folder_ + QStringLiteral(": cannot be made");
    }
    // Said on the terminal: a later start must not open (and turn over) the
    // running instance's log.
    std::fprintf(stderr, "Pelloquin cannot hold its single-instance lock beside its data (%s); the runtime folder holds it\n",
                 qPrintable(lockProblem_));
    lockFolder_ = socketFolder_;
    lock_ = std::make_unique<InstanceLock>(QFile::encodeName(lockPath()).toStdString());
    const InstanceLock::Outcome outcome = lock_->tryTake();
    if (outcome == InstanceLock::Outcome::unavailable) {
        std::fprintf(stderr, "Pelloquin cannot hold a single-instance lock in %s either (%s); it runs without one\n",
                     qPrintable(socketFolder_), std::strerror(lock_->error()));
        lock_.reset();
        return InstanceLock::Outcome::taken;
    }
    return outcome;
}

SingleInstance::Role SingleInstance::start(const QString& message, std::chrono::milliseconds patience)
{
    XdgPaths::ensureUserOnlyDir(socketFolder_);
    QElapsedTimer waited;
    waited.start();
    InstanceLock::Outcome outcome = takeFirstLock();
    for (;;) {
        if (outcome != InstanceLock::Outcome::heldElsewhere) {
            // No live process holds the lock, so whatever socket is left
            // belongs to a dead instance. The lock is kept while we run.
            if (listen())
                return Role::primary;
            releaseLock();
            return Role::failed;
        }
        // A live instance holds the lock: it listens, or is about to, or is
        // too busy to accept, or is ending. Never take its place; wait for it.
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
            return Role::unanswered;
        QThread::msleep(retryPauseMs);
        outcome = lock_->tryTake();
        if (outcome == InstanceLock::Outcome::unavailable)
            outcome = InstanceLock::Outcome::taken;  // the holder ended and the lock went with the disk: start
    }
}

void SingleInstance::stopListening()
{
    if (!server_)
        return;
    // The record goes with the socket it names, unless a later instance
    // already wrote its own.
    QFile record(recordPath());
    if (record.open(QIODevice::ReadOnly) && record.read(4096) == QFile::encodeName(socketPath()) + '\n') {
        record.close();
        record.remove();
    }
    // Connections not taken yet are reset: their starts see that nothing
    // took their link, and wait for this process to end.
    server_->close();
    delete server_;
    server_ = nullptr;
}

void SingleInstance::releaseLock()
{
    if (lock_)
        lock_->release();
}

qint64 SingleInstance::lockHolder() const
{
    return lock_ ? qint64(lock_->holder()) : 0;
}

QString SingleInstance::unansweredText() const
{
    const qint64 holder = lockHolder();
    const QString who = holder > 0 ? QStringLiteral("Pelloquin is already running (process %1)").arg(holder)
                                   : QStringLiteral("Pelloquin is already running (it holds %1)").arg(lockPath());
    QString text = who + QStringLiteral(" but does not answer: it is still ending, or it hangs. Start Pelloquin again in a moment");
    if (holder > 0)
        text += QStringLiteral("; if this message comes again, end that process (kill %1) and start Pelloquin again.").arg(holder);
    else
        text += QStringLiteral("; if this message comes again, end the other Pelloquin and start it again.");
    return text;
}

SingleInstance::HandOver SingleInstance::handOver(const QString& message, std::chrono::milliseconds acknowledgementTimeout)
{
    // The socket the running instance named, wherever its runtime folder is;
    // without a record (not written yet), the one it would have in ours.
    std::string socket = LinkHandOver::recordedSocket(QFile::encodeName(recordPath()).toStdString());
    if (socket.empty())
        socket = QFile::encodeName(socketPath()).toStdString();
    switch (LinkHandOver::handOver(socket, message.toUtf8().toStdString(), connectTimeoutMs,
                                   int(acknowledgementTimeout.count()))) {
    case LinkHandOver::Result::delivered:
        return HandOver::delivered;
    case LinkHandOver::Result::noListener:
        return HandOver::noListener;
    case LinkHandOver::Result::refused:
        return HandOver::refused;
    case LinkHandOver::Result::failed:
        break;
    }
    return HandOver::failed;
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
    writeRecord();
    return true;
}

// Written whole beside the lock, then renamed over the record of any
// instance that ran before; a record cut short names nothing.
void SingleInstance::writeRecord()
{
    const QString record = recordPath();
    const QString written = record + QStringLiteral(".new");
    QFile file(written);
    const QByteArray line = QFile::encodeName(socketPath()) + '\n';
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.write(line) == line.size() &&
                    file.flush();
    file.close();
    if (ok && std::rename(QFile::encodeName(written).constData(), QFile::encodeName(record).constData()) == 0)
        return;
    QFile::remove(written);
    Logger::shared().warning(QStringLiteral("Cannot write the instance record ") + record +
                             QStringLiteral("; only starts in this runtime folder find this instance"));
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
    const LinkHandOver::Undelivered why = role == Role::busy      ? LinkHandOver::Undelivered::busy
                                          : role == Role::refused ? LinkHandOver::Undelivered::refused
                                                                  : LinkHandOver::Undelivered::unreachable;
    return QString::fromStdString(LinkHandOver::undeliveredText(link.toUtf8().toStdString(), why));
}
