#pragma once

#include "Platform/SystemInformation.h"

#include <QString>

#include <optional>

// A second, plain logger kept beside Logger for scripts and support people
// who look for "pelloquin_log.txt" in the Documents folder: every record goes
// to standard output and is appended to that file at once, on the caller's
// thread. Its first use records the launch and a short system report. The
// program itself logs through Logger.
enum class LogType { info, warning, error, crash };

QString toString(LogType type);  // "info", "warning", "error", "crash"
std::optional<LogType> logTypeFromString(const QString& rawValue);

class LogManager {
public:
    // Writes into the Documents folder (XDG_DOCUMENTS_DIR); standard output
    // only when there is none.
    static LogManager& shared();

    // For tests: another folder (absent: no file), machine and version.
    LogManager(const std::optional<QString>& documentsFolder, const SystemInformation& system,
               const QString& version, const QString& build);
    virtual ~LogManager() = default;

    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    virtual void log(const QString& message, LogType type = LogType::info);

    std::optional<QString> logFilePath() const { return logFilePath_; }
    QString systemInfo() const { return systemInfo_; }

    static inline const QString logFileName = QStringLiteral("pelloquin_log.txt");

    // The report as it is logged: it opens with a line feed so that it starts
    // on a line of its own after the record's time and type.
    static QString systemReport(const SystemInformation& system, const QString& version, const QString& build);

protected:
    virtual void writeToFile(const QString& record);

private:
    void recordLaunch(const QString& version);

    std::optional<QString> logFilePath_;
    QString systemInfo_;
};

// Logs through LogManager::shared().
void PQLog(const QString& message, LogType type = LogType::info);
