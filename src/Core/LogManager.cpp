/*
 * Writes plain text records, stamped with local time and type, to standard output and then to one
 * append-only file. Everything passes through log(), which builds the record and hands it to
 * writeToFile(); the launch line and the system report take the same route from the constructor.
 * The file path is therefore settled before the first record, and without a path only the console
 * part happens.
 */
#include "Core/LogManager.h"

#include "Core/AppConfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include <array>
#include <cstdio>

namespace {

constexpr std::array<std::pair<LogType, const char*>, 4> typeNames{{
    {LogType::info, "info"},
    {LogType::warning, "warning"},
    {LogType::error, "error"},
    {LogType::crash, "crash"},
}};

// The user's short date and a time with seconds ("14/12/2026 22:05:09",
// "12/14/26 10:05:09 PM"): the locale decides the order and the clock.
QString localTimestamp()
{
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // A short format without seconds gets them after the minutes: "HH:mm" becomes "HH:mm:ss" and
    // "h:mm AP" becomes "h:mm:ss AP".
    if (!timeFormat.contains(QLatin1Char('s')))
        timeFormat.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    // One reading serves both date and time, so a record made at midnight cannot pair the old date
    // with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(now.time(), timeFormat);
}

}  // namespace

QString toString(LogType type)
{
    for (const auto& [value, name] : typeNames)
        if (value == type)
            return QString::fromLatin1(name);
    return QStringLiteral("info");
}

// Exact and case-sensitive: "info" is accepted, while the "INFO" that log() writes gives nothing.
std::optional<LogType> logTypeFromString(const QString& rawValue)
{
    for (const auto& [value, name] : typeNames)
        if (rawValue == QLatin1String(name))
            return value;
    return std::nullopt;
}

LogManager& LogManager::shared()
{
    static LogManager* instance = [] {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        std::optional<QString> folder;
        if (!documents.isEmpty())
            folder = documents;
        return new LogManager(folder, SystemInformation::current(), AppConfig::appVersion(), AppConfig::appBuild());
    }();
    return *instance;
}

LogManager::LogManager(const std::optional<QString>& documentsFolder, const SystemInformation& system,
                       const QString& version, const QString& build)
{
    // Set before recordLaunch(), whose records already go through writeToFile(). Virtual calls
    // made in a constructor stop at this class, so a subclass's overrides do not see the launch
    // records.
    if (documentsFolder)
        logFilePath_ = QDir(*documentsFolder).filePath(logFileName);
    systemInfo_ = systemReport(system, version, build);
    recordLaunch(version);
}

void LogManager::recordLaunch(const QString& version)
{
    log(QStringLiteral("App Launched: Pelloquin ") + version);
    log(systemInfo_);
}

QString LogManager::systemReport(const SystemInformation& system, const QString& version, const QString& build)
{
    constexpr qint64 megabyte = 1024 * 1024;
    QString report = QStringLiteral("\n");
    report += QStringLiteral("=== SYSTEM REPORT ===\n");
    report += QStringLiteral("App Version: %1 (Build %2)\n").arg(version, build);
    report += QStringLiteral("OS Version: %1 (Linux %2)\n").arg(system.distribution, system.kernelRelease);
    report += QStringLiteral("Locale: %1\n").arg(system.localeName);
    report += QStringLiteral("Model: %1\n").arg(system.machineModel);
    report += QStringLiteral("Processors: %1\n").arg(system.processorCount);
    report += QStringLiteral("Physical Memory: %1 MB\n").arg(system.physicalMemoryBytes / megabyte);
    report += QStringLiteral("Disk Space (Free): %1 MB\n").arg(system.freeDiskBytes / megabyte);
    report += QStringLiteral("=====================\n");
    return report;
}

void LogManager::log(const QString& message, LogType type)
{
    // The three-argument arg() fills the places in a single pass, so a "%1" inside the message
    // stays as text.
    const QString record =
        QStringLiteral("[%1] [%2] %3\n").arg(localTimestamp(), toString(type).toUpper(), message);
    const QByteArray bytes = record.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // The record already ends in a line feed; this second one leaves a blank line between records
    // on the console, not in the file.
    std::fputc('\n', stdout);
    std::fflush(stdout);
    writeToFile(record);
}

void LogManager::writeToFile(const QString& record)
{
    if (!logFilePath_)
        return;
    // Appended as it is: the file is the user's to read and trim, never rotated.
    QFile file(*logFilePath_);
    // Append mode creates a missing file. When opening fails, the record is already on standard
    // output.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(record.toUtf8());
}

void PQLog(const QString& message, LogType type)
{
    LogManager::shared().log(message, type);
}
