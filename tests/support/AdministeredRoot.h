#pragma once

#include <QString>
#include <QStringList>

// The program takes an administrator's policy only from a file that root
// owns, in folders no other account may change. A test that runs as an
// ordinary user cannot make such a file, so it starts the program in a user
// and mount namespace of its own, where the user is root: its "/" is a fresh
// tmpfs of that namespace holding a copy of the policy folder at `folder`,
// and every other top-level folder is the machine's own, bound in. The
// program keeps its process id, the X server, the session bus and every
// path it is given.
class AdministeredRoot {
public:
    // Where the program finds the policy folder's copy.
    static constexpr const char* folder = "/policy";

    // Whether this process may make root's files itself.
    static bool runningAsRoot();

    // The program and arguments that start `binary` with `arguments` in
    // such a namespace, `policyFolder` copied to `folder`.
    static QStringList command(const QString& policyFolder, const QString& binary, const QStringList& arguments);
};
