#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Records an uncaught exception so that the next launch can offer to send a
// report. The exception leaves a marker (".crash_marker", holding
// "crash_occurred") and a plain-text report ("crash_<seconds>.txt") in the
// crash folder, "Crashes" beside the log file. Names compare in time order,
// so the greatest report name is the newest. Fatal signals are passed on to
// the system's default action and leave nothing behind.
//
// When the log folder cannot hold the crash folder, it goes to our private
// runtime folder, never to a folder other users can write to; whoever lists
// the reports asks crashDirectory() for the one in use.
class CrashHandler {
public:
    static CrashHandler& shared();

    // A handler that keeps its files in `crashDirectory` (created user-only,
    // refused when it is a link or another user's folder), else in
    // `fallbackDirectory` when one is given and passes the same checks.
    explicit CrashHandler(QString crashDirectory, QString fallbackDirectory = QString());

    // How long a crash waits for the log line and the audit entry to reach
    // their files before the process ends.
    static constexpr int drainMilliseconds = 1000;

    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    // Takes over the terminate handler and the handlers of SIGABRT, SIGSEGV,
    // SIGBUS, SIGTRAP and SIGILL; earlier handlers are not chained.
    void setup();
    // True while a marker exists, whatever it holds.
    bool hasPendingCrashReport() const;
    // Removes the marker only; the reports stay.
    void clearPendingCrashReport();

    QString crashDirectory() const { return crashDirectory_; }
    QString crashMarkerFile() const { return crashMarkerFile_; }

    // Whether `fileName` is a name this handler gives its reports.
    static bool isReportName(const QString& fileName);
    // The path of the newest report in the crash folder that this handler
    // wrote: named as it names them, a plain file (no link), and beginning as
    // its reports begin. Empty when there is none. Anything else in the
    // folder (a planted "zzzcrash_x.txt", a copy, a note) is never offered.
    QString newestReport() const;

    // The report text: the exception's name, its reason ("Unknown" without
    // one), then the call stack, one symbol a line, no final line break.
    static QString crashMessage(const QString& name, const std::optional<QString>& reason,
                                const QStringList& stackSymbols);

private:
    static void onTerminate();
    void handleCurrentException();
    void saveCrashReport(const QString& message);
    QString newReportPath() const;
    static void installSignalHandlers();

    QString crashDirectory_;
    QString crashMarkerFile_;
    bool usable_ = false;  // the folder passed the checks; nothing is written otherwise
};
