#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class DesktopNotifications;

// What the program tells the user on its own, not in answer to what the user
// just did: failed writes, files set aside, a missing tray. None of it may
// take the keyboard, since it may come while the user types in a note or on
// a capture. Each notice goes to the desktop's notification service; where
// none answers, to `fallback` (a window of ours that takes no focus), and
// the log says which of the two told the user.
//
// This is also the one place that decides what is told once: a topic told
// stays told until settle() says its trouble is over (the file was written
// after all), so that a run of the same failure is one notice.
class UserNotices : public QObject {
    Q_OBJECT
public:
    enum class Topic {
        captureNotKept,      // a closed capture could not be written to the cache
        autoSaveFailed,      // an auto-saved copy could not be written
        settingsNotSaved,    // a settings change could not be written
        notesNotSaved,       // sticky notes could not be written
        filesSetAside,       // damaged files found and kept aside
        capturesUnreadable,  // cached captures that a restore could not read
        preferencesUnreadable,
        noTray,              // no tray shows the program's icon
        dataFolderUnwritable,  // the data folder cannot be written at start
    };
    // Shows a notice in our own window; false where none can show (no screen).
    using Fallback = std::function<bool(const QString& title, const QString& body)>;

    // `silent`: while it says true (the program is ending), nothing more is
    // told; the log still keeps it.
    UserNotices(DesktopNotifications& service, Fallback fallback, std::function<bool()> silent = {},
                QObject* parent = nullptr);

    // Tells, unless `topic` was told and has not settled since.
    void tellOnce(Topic topic, const QString& title, const QString& body);
    // Tells whatever was told before: news of its own (a note closed before
    // its text was written, files just set aside); the topic counts as told.
    // The same notice still on its way to the user (several notes closed by
    // one command) is not told twice.
    void tell(Topic topic, const QString& title, const QString& body);
    // The trouble of `topic` is over: its next failure is news again.
    void settle(Topic topic);
    bool isTold(Topic topic) const { return told_.contains(int(topic)); }

private:
    // True where our own window told it.
    bool answered(const QString& notice, bool shown, const QString& title, const QString& body);

    DesktopNotifications& service_;
    Fallback fallback_;
    std::function<bool()> silent_;
    QSet<int> told_;     // topics told and not settled since
    QSet<QString> onTheWay_;  // notices waiting for the service's answer
};
