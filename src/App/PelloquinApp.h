#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

class AppDelegate;
class SingleInstance;

// The program's entry: one instance per user, the application object, the
// delegate, and the event loop.
class PelloquinApp {
public:
    // Runs the program as the one instance; returns its exit code. `link`
    // (a pelloquin: link from the arguments, or empty) is acted on once it
    // has started, or handed over should another instance have started
    // meanwhile. The program's entry has already tried to hand it to a
    // running instance.
    static int run(int argc, char** argv, const QString& link);
    // The one delegate, created on first use.
    static AppDelegate& delegate();
    // A start that could not hand its link over and does not run: `text`
    // says why and what to do, in a window where there is a display and in
    // the log (the caller has said it on the terminal).
    static void tellStartFailure(const QString& text);

private:
    // Once the windows are gone: waits until every closed capture is written.
    static void finishClosedCaptures();
    // Names each capture lost at the end (identifier and reason) in the log,
    // and says how many on the error output.
    static void reportCapturesLost(const QHash<QUuid, QString>& lost);
    // An instance holds the lock but never answered: what is wrong and what
    // to do, in a window where there is a display.
    static void tellUnansweredStart(const SingleInstance& instance, const QString& link);
    // The data folder could not hold the lock (`problem`): its writes fail too.
    static void tellDataFolderUnwritable(AppDelegate& appDelegate, const QString& problem);
};
