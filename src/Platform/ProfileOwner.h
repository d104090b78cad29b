#pragma once

#include <QString>
#include <QStringList>

// Whose profile this process runs on. A process of another account never
// writes on a user's profile: root started with a user's folders (as
// `sudo -E` does) could write there, and leave files the user can neither
// read nor replace.
namespace ProfileOwner {

// The account `path` belongs to: the folder itself, or where it does not
// exist yet, the nearest existing folder above it; -1 where that is a shared
// folder (sticky, as /tmp, where each account's files stay its own) or
// nothing can be found.
qint64 ownerOf(const QString& path);

// The first account among the owners of `folders` that is not the one this
// process runs as; -1 when each is its own.
qint64 otherAccount(const QStringList& folders);

// Gives up, for good and for every program it starts, the powers to write
// and change the files of other accounts (CAP_DAC_OVERRIDE, CAP_FOWNER,
// CAP_CHOWN, CAP_FSETID); the power to read them stays. Every write on
// another account's folders then fails as it would for any other account.
// Each thread holds its own: called while the process has one thread. False
// when a power could not be given up.
bool giveUpWritingOtherAccountsFiles();

}  // namespace ProfileOwner
