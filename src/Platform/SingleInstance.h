#pragma once

#include "Platform/InstanceLock.h"
#include "Platform/LinkHandOver.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalSocket;
class QSocketNotifier;

// Keeps Pelloquin to one running instance per profile: per data folder, the
// files it protects. The first start locks the data folder itself
// (InstanceLock) and holds the lock for its whole life, whatever path,
// network namespace or account reaches the folder; it listens on a socket
// whose name comes from the folder's canonical path. Later starts of that
// profile find the lock held and hand their message (a pelloquin: link, or
// nothing) to that socket, then exit. A busy or ending instance is waited
// for, never replaced; an instance that takes no link from this start (it is
// ending, runs in another network namespace, or could not listen) is named
// once the patience time is over; an instance of another account, or a
// process of another user on the socket's name, is handed nothing and named
// at once. Two profiles never meet.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` keeps tests apart from a real instance. `folder` is the data
    // folder the instance protects: the program's data folder unless given.
    explicit SingleInstance(QString name = QStringLiteral("pelloquin"), QString folder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // `busy`: an instance took the message but did not confirm it in time;
    // `unanswered`: an instance holds the lock but took no message within the
    // patience time (it hangs, is still ending, or cannot be reached from
    // here); `refused`: the message is not one link of at most
    // maximumMessageLength bytes, or the running instance refused it;
    // `otherAccount`: an instance of another account holds the profile;
    // `otherUser`: the instance runs, but another process holds the name it
    // would take the message on. Nothing is handed to either.
    enum class Role { primary, secondary, busy, refused, unanswered, otherAccount, otherUser };

    // How long a start waits, in all, for a running instance to take its
    // message or to end, before it says what is wrong.
    static constexpr std::chrono::milliseconds defaultPatience{8000};

    // Becomes the running instance, or, when another instance runs, hands it
    // `message` and reports `secondary`. While the instance holding the lock
    // takes no message (busy, ending, out of reach), waits up to `patience`
    // for it to answer or to end, and starts once it has ended.
    Role start(const QString& message, std::chrono::milliseconds patience = defaultPatience);

    // Stops taking messages, keeping the lock. The program calls it as soon
    // as it has decided to end, so a start meanwhile waits for it to end
    // rather than hand it a link it would never act on.
    void stopListening();
    // Hands the lock held over to the caller, who lets go of it once
    // everything the program writes is written; null when none is held.
    std::unique_ptr<InstanceLock> passLock();

    // Why the data folder cannot be written, when it cannot (a read-only
    // disk, no permission, another account's folder); empty when it can.
    QString dataFolderProblem() const { return dataFolderProblem_; }
    // The account the data folder belongs to where it is not this
    // process's (root started with a user's folders); -1 otherwise.
    qint64 dataFolderOwner() const { return dataFolderOwner_; }
    // Why later starts cannot hand links to this instance, and why the data
    // folder could not carry the lock; empty when nothing is wrong.
    QString handOverProblem() const;
    QString lockProblem() const;
    // The process holding the lock, when another one does and the kernel
    // tells which (0 otherwise), and its user (-1 when not known).
    qint64 lockHolder() const { return holder_; }
    qint64 lockHolderUser() const { return holderUser_; }
    // The process on the socket's name that is not the running instance
    // (`otherUser`; 0 when it cannot be seen), and its user.
    qint64 nameHolder() const { return nameHolder_; }
    qint64 nameHolderUser() const { return nameHolderUser_; }

    // The abstract socket name this instance holds, or would.
    QString socketName() const;

    // Longest message, in UTF-8 bytes with its newline, sent or accepted; a
    // longer one is refused whole, never cut.
    static constexpr qint64 maximumMessageLength = LinkHandOver::maximumMessageLength;

Q_SIGNALS:
    // A message from a later start (an empty text when it carried no link).
    void messageReceived(const QString& message);

private:
    void checkDataFolder();
    void listen();
    void acceptConnections();
    void readMessage(QLocalSocket* socket);

    QString name_;
    QString folder_;
    QString dataFolderProblem_;
    std::unique_ptr<InstanceLock> lock_;
    qint64 dataFolderOwner_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    qint64 holder_ = 0;
    qint64 holderUser_ = -1;
    qint64 nameHolder_ = 0;
    qint64 nameHolderUser_ = -1;
};
