#include "Platform/SingleInstance.h"

#include "Core/Logger.h"
#include "Platform/ProfileOwner.h"
#include "Platform/XdgPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int connectTimeoutMs = 1000;
// Between two attempts to reach a running instance that takes no connection.
constexpr unsigned long retryPauseMs = 200;

// Only a process of the same user may talk to us: anyone may connect to a
// name in the abstract namespace (a start of another account on this profile
// among them), so the peer's credentials decide.
bool peerIsSameUser(int fd)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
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
    , folder_(folder.isEmpty() ? XdgPaths::appDataDir() : std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    stopListening();
}

QString SingleInstance::socketName() const
{
    return QString::fromStdString(LinkHandOver::instanceName(QFile::encodeName(folder_).toStdString(), name_.toStdString()));
}

QString SingleInstance::handOverProblem() const
{
    return lock_ ? QString::fromStdString(lock_->handOverProblem()) : QString();
}

QString SingleInstance::lockProblem() const
{
    return lock_ ? QString::fromStdString(lock_->lockProblem()) : QString();
}

// Whatever the program writes beside its data fails where the folder cannot
// be written: found out once at start, to be told. Checked with this
// process's own rights, without writing anything; a full disk shows at the
// first write that fails. Another account's folder (root started with a
// user's folders) counts as one that cannot be written, whatever this
// process may do: it is never made, changed or written.
void SingleInstance::checkDataFolder()
{
    const QByteArray folder = QFile::encodeName(folder_);
    if (const qint64 owner = ProfileOwner::ownerOf(folder_); owner >= 0 && owner != qint64(::geteuid())) {
        dataFolderOwner_ = owner;
        dataFolderProblem_ = folder_ + QStringLiteral(": belongs to user %1").arg(owner);
        return;
    }
    if (!XdgPaths::ensureUserOnlyDir(folder_)) {
        dataFolderProblem_ = folder_ + QStringLiteral(": cannot be made");
        return;
    }
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0)
        dataFolderProblem_ = folder_ + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

SingleInstance::Role SingleInstance::start(const QString& message, std::chrono::milliseconds patience)
{
    QElapsedTimer waited;
    waited.start();
    lock_ = std::make_unique<InstanceLock>(QFile::encodeName(folder_).toStdString(), socketName().toStdString());
    const std::string sent = message.toUtf8().toStdString();
    for (;;) {
        if (lock_->tryTake() == InstanceLock::Outcome::taken) {
            // Nobody else holds the profile: this instance runs.
            checkDataFolder();
            listen();
            return Role::primary;
        }
        // A live instance holds the profile: it listens, or is too busy to
        // accept, or is ending, or listens where this start cannot reach.
        // Never take its place; wait for it.
        const InstanceLock::Holder holder = lock_->holder();
        holder_ = holder.pid;
        holderUser_ = holder.uid;
        LinkHandOver::Listener listener;
        const auto left = std::max(patience - std::chrono::milliseconds(waited.elapsed()), std::chrono::milliseconds(connectTimeoutMs));
        switch (LinkHandOver::handOver(lock_->name(), sent, connectTimeoutMs, int(left.count()), &listener)) {
        case LinkHandOver::Result::delivered:
            return Role::secondary;
        case LinkHandOver::Result::refused:
            return Role::refused;
        case LinkHandOver::Result::failed:
            holder_ = listener.pid;
            return Role::busy;  // it may still act on the message: never send it twice
        case LinkHandOver::Result::otherUser:
            // Handed nothing, and never waited for: no answer would come.
            if (listener.pid == holder.pid) {
                holderUser_ = listener.uid;
                return Role::otherAccount;
            }
            nameHolder_ = listener.pid;
            nameHolderUser_ = listener.uid;
            return Role::otherUser;
        case LinkHandOver::Result::noListener:
            break;
        }
        // The instance listens from the moment it binds the name: a process
        // that holds the name without listening is none of ours.
        const LinkHandOver::Binding binding = LinkHandOver::bindingOf(lock_->name());
        if (binding.bound && !binding.listening && (binding.pid == 0 || binding.pid != holder.pid)) {
            nameHolder_ = binding.pid;
            nameHolderUser_ = binding.uid;
            return Role::otherUser;
        }
        if (waited.elapsed() >= patience.count())
            return Role::unanswered;
        QThread::msleep(retryPauseMs);
    }
}

void SingleInstance::listen()
{
    if (lock_->descriptor() < 0)
        return;  // it runs all the same; handOverProblem() says why
    notifier_ = new QSocketNotifier(qintptr(lock_->descriptor()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
}

void SingleInstance::stopListening()
{
    if (!notifier_)
        return;
    delete notifier_;
    notifier_ = nullptr;
    if (lock_)
        lock_->stopTakingConnections();
}

std::unique_ptr<InstanceLock> SingleInstance::passLock()
{
    stopListening();
    return std::move(lock_);
}

void SingleInstance::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(lock_->descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(qintptr(fd))) {
            ::close(fd);
            delete socket;
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
