#pragma once

#include <QByteArray>
#include <QString>

#include <string>

#include <sys/types.h>

// A process on the name a running Pelloquin takes links on (an abstract
// local socket), standing in for what may hold that name: another account's
// listener, a process that binds the name and never listens, or a program of
// the same user that answers as an instance does. It runs as `account`
// (another account's needs the tests to run as root), forked from the test,
// and ends with the stand-in.
class HandOverStandIn {
public:
    struct Part {
        std::string name;           // the abstract name, without its leading NUL
        uid_t account = 0;          // uid and gid it runs as
        bool listens = true;        // or only binds the name
        QByteArray answer;          // sent back once a whole line came; nothing when empty
        QString profile;            // a data folder whose lock it holds first, as an instance does
    };
    explicit HandOverStandIn(const Part& part);
    ~HandOverStandIn();
    HandOverStandIn(const HandOverStandIn&) = delete;
    HandOverStandIn& operator=(const HandOverStandIn&) = delete;

    // Whether it holds the name (and the lock) now.
    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    // Everything it was sent so far.
    QByteArray received() const;

    // What a process of `account` met when it sent `message` to the name
    // `name`: whether it connected, and whatever came back before the other
    // end closed the connection (`closed`) or two seconds went by.
    struct Sent {
        bool connected = false;
        bool closed = false;
        QByteArray answer;
    };
    static Sent sendAs(uid_t account, const std::string& name, const QByteArray& message);

private:
    pid_t pid_ = -1;
    int received_ = -1;
    bool ready_ = false;
};
