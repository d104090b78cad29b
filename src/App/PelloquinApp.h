#pragma once

#include "Platform/LinkHandOver.h"

#include <QString>

class AppDelegate;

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
    // A start that could not hand its link over and does not run: why, in
    // the user's language, on the terminal, in the log, and (but for a link
    // the running instance refuses, which needs no answer) in a window where
    // there is a display. `holder` is the process holding the profile, and
    // `holderUser` its user, where known; `nameHolder` and `nameHolderUser`
    // the process of another user on the name it takes links on.
    static void tellStartFailure(LinkHandOver::Undelivered why, const QString& link, qint64 holder = 0,
                                 qint64 holderUser = -1, qint64 nameHolder = 0, qint64 nameHolderUser = -1);

private:
    // The data folder cannot be written (`problem`), or belongs to the
    // account `owner` (-1: to this one).
    static void tellDataFolderUnwritable(AppDelegate& appDelegate, const QString& problem, qint64 owner);
};
