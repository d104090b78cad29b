#pragma once

#include "Core/Result.h"

#include <QString>
#include <QStringList>

// Starting the program when the user logs in, as an XDG autostart entry:
// `<autostart folder>/pelloquin.desktop` whose Exec names this executable.
// The entry is the only record of the setting. It counts as enabled only when
// the file exists, reads as a desktop entry, is not hidden and names us, so a
// stale entry of another build or one the user disabled in the desktop's own
// settings shows as off.
class LoginItem {
public:
    // $XDG_CONFIG_HOME/autostart, for the running executable.
    static LoginItem& shared();
    LoginItem(QString autostartDir, QString executable);

    QString entryPath() const;
    bool isEnabled() const;

    // Writes the entry atomically; gives its path, or why it could not.
    Result<QString> registerEntry();
    // Removes the entry; an entry that is already gone is success.
    Result<QString> unregisterEntry();

    // The Exec value that runs `executable`, quoted and escaped as the
    // desktop-entry format asks, and its reverse (the program only).
    static QString execValue(const QString& executable);
    static QString programOfExec(const QString& value);
    // The words of an Exec value as a desktop splits them, quotes and
    // escapes undone but field codes (%%) left as written; empty for an
    // unterminated quote.
    static QStringList execArguments(const QString& value);

private:
    QString autostartDir_;
    QString executable_;
};
