#pragma once

#include "support/JourneySupport.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

// The journeys of one running instance per profile: the program the fixture
// runs, and later starts of it beside that one, as a user starts it again
// from a menu, a browser or a terminal.
class InstanceJourney : public Journey::JourneyTest {
protected:
    QString dataFolder() const { return profilePath() + QStringLiteral("/.local/share/Pelloquin"); }
    QString crashFolder() const { return profilePath() + QStringLiteral("/.local/state/MorrowFell/Pelloquin/Logs/Crashes"); }

    // How a later start is made, beside what the profile gives it.
    struct Later {
        QProcessEnvironment extra;  // variables added or changed
        QStringList unset;          // variables removed
        QStringList arguments;
        QStringList command;        // runs the program, as "unshare -rn" does
        QString workingFolder;
        QString output;             // a file for its standard output; none kept by default
    };
    // A start of the program beside the one the fixture runs; its error
    // output is kept in the process.
    std::unique_ptr<QProcess> startLater(const Later& later);
    std::unique_ptr<QProcess> startAnother(const QProcessEnvironment& extra = {}, const QStringList& arguments = {},
                                           const QStringList& unset = {})
    {
        return startLater({extra, unset, arguments, {}, {}, {}});
    }

    // The notes the program keeps open for the next start, as it wrote them
    // into `data` (base64 RTF in "text").
    static QByteArray openNotesText(const QString& data);
    // A new note from the tray menu, with `words` typed into it.
    bool typeNote(const QString& words);
    // The window that tells why a start did not run: waits for it, shows it
    // in the steps as `step`, and answers it. False when none came in time.
    bool answerStartFailure(const QString& step, std::chrono::milliseconds within = std::chrono::seconds(20));

    static bool ends(QProcess& process, std::chrono::milliseconds within = std::chrono::seconds(20));
    static void stop(QProcess& process);
};
