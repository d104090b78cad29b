#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps Pelloquin to one running instance per user. The first start listens on
// a user-only local socket in $XDG_RUNTIME_DIR; a later start hands its message
// (a pelloquin: link, or nothing) to the running one and exits. "Check, remove
// a stale socket, listen" runs under a lock file, so simultaneous starts end
// with exactly one listener.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` keeps tests apart from a real instance; `folder` defaults to the
    // runtime folder.
    explicit SingleInstance(QString name = QStringLiteral("pelloquin"), QString folder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Role { primary, secondary, failed };

    // Becomes the listening instance, or, when another instance already listens,
    // hands it `message` and reports `secondary`. `failed` means neither worked.
    Role start(const QString& message);

    // Hands `message` to an instance that already listens, without the lock
    // and without ever listening: a later start can do this before it builds
    // any GUI. `noListener` means nobody answered the socket; `failed` that a
    // listener took the connection but did not acknowledge the message.
    enum class HandOver { delivered, noListener, failed };
    HandOver handOver(const QString& message);

    QString socketPath() const;

    // Longest message accepted from a peer; anything longer is dropped.
    static constexpr qint64 maximumMessageLength = 8192;

Q_SIGNALS:
    // A message from a later start (an empty text when it carried no link).
    void messageReceived(const QString& message);

private:
    bool sendToRunning(const QString& message);
    bool listen();
    void acceptConnection();

    QString name_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
