#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>

class SerialQueue;

// The five levels of a log line. Levels have no order: every level is written.
enum class LogLevel { debug, info, warning, error, critical };

QString toString(LogLevel level);                                   // "DEBUG", "INFO", ...
std::optional<LogLevel> logLevelFromString(const QString& rawValue);  // exact, case-sensitive
QString logLevelIcon(LogLevel level);
const std::array<LogLevel, 5>& allLogLevels();

// What the start-up lines report about the program and the machine.
struct LoggerSystemInfo {
    QString appVersion;   // empty reads "Unknown"
    QString buildNumber;  // empty reads "Unknown"
    QString osVersion;
    QString deviceName;   // empty reads "Unknown Computer"

    static LoggerSystemInfo current();
};

// Seams for tests and benchmarks; the shared logger uses the defaults.
struct LoggerOptions {
    LoggerSystemInfo systemInfo = LoggerSystemInfo::current();
    std::function<std::chrono::system_clock::time_point()> clock;  // empty: the system clock
    std::FILE* console = stdout;                                     // null: no console output
};

// The application's diagnostic log: every line goes to standard output on the
// caller's thread and is appended to "pelloquin.log" on the logger's own queue.
// Any thread may log.
class Logger {
public:
    static Logger& shared();  // logs into XdgPaths::logsDir()

    explicit Logger(const QString& logDirectory);
    Logger(const QString& logDirectory, LoggerOptions options);
    ~Logger();  // writes every queued line before it returns

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void debug(const QString& message, std::source_location location = std::source_location::current());
    void info(const QString& message, std::source_location location = std::source_location::current());
    void warning(const QString& message, std::source_location location = std::source_location::current());
    void error(const QString& message, std::source_location location = std::source_location::current());
    void critical(const QString& message, std::source_location location = std::source_location::current());
    void log(LogLevel level, const QString& message,
             std::source_location location = std::source_location::current());

    // An info line without the caller's place: "Event: [category] action - label".
    void logEvent(const QString& category, const QString& action, const std::optional<QString>& label);

    QString getLogFileURL() const;     // path of pelloquin.log, whether or not it exists yet
    QStringList getAllLogFiles() const;  // the current file and its archives, as full paths
    QString logDirectory() const { return logDirectory_; }

    // Blocks until every line logged before the call has reached the file.
    void waitForPendingWrites();
    // The same, giving up after `timeout`; true when the lines are written.
    bool waitForPendingWrites(std::chrono::milliseconds timeout);

    // "pelloquin.log", then "pelloquin.1.log" (newest) to "pelloquin.5.log" (oldest).
    static constexpr qint64 rotationThresholdBytes = 5 * 1024 * 1024;
    static constexpr int maxArchives = 5;
    static QString archiveFileName(int number);

    // The short name of a function as the compiler spells it, without return
    // type and parameters: "void Foo::bar(int) const" -> "Foo::bar".
    static QString functionName(const char* compilerName);

private:
    void setupLogDirectory();
    void rotateLogsIfNeeded();
    void logSystemInfo();
    void write(LogLevel level, const QString& message, const std::source_location* location);
    QByteArray formattedTimestamp() const;
    void queueForFile(const QByteArray& line);
    void writePendingToFile();

    QString logDirectory_;
    QString currentLogFile_;
    LoggerOptions options_;

    // Lines wait here until the queue appends them; one append can carry many
    // lines when callers log faster than the disk takes them.
    std::mutex pendingMutex_;
    QByteArray pending_;
    bool writeScheduled_ = false;

    // Last, so it is drained and stopped before the fields above go away.
    std::unique_ptr<SerialQueue> logQueue_;
};
