#pragma once

#include "Core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SerialQueue;

// The append-only audit trail: one text line per event ("[time] [TYPE]
// [ID:capture] details {key=value, ...}") in "audit.log". Callers only build
// the entry; formatting and writing run on the audit log's own queue. Any
// thread may log.
class AuditLogger {
public:
    enum class EventType { capture, save, copy, restore, delete_, export_, appLaunch, appTerminate, failure, crash };
    using UserInfo = QMap<QString, QString>;

    struct AuditEntry {
        QDateTime timestamp;
        EventType eventType = EventType::capture;
        QString details;
        std::optional<QString> screenshotID;  // upper-case UUID text
        std::optional<UserInfo> userInfo;

        bool operator==(const AuditEntry&) const = default;
        QJsonObject toJson() const;
        static Result<AuditEntry> fromJson(const QJsonValue& value);
        // The file's line for this entry, line feed included.
        QByteArray line() const;
    };

    // What logCrash(exception:) records of an uncaught exception.
    struct ExceptionInfo {
        QString name;
        std::optional<QString> reason;
        QStringList callStackSymbols;
    };

    static AuditLogger& shared();  // in XdgPaths::appDataDir()

    // For tests: another folder and clock. Creation prepares the folder and
    // archives an oversized current file, as the shared instance does.
    explicit AuditLogger(const QString& folder, std::function<QDateTime()> clock = {});
    ~AuditLogger();  // writes every queued entry first

    AuditLogger(const AuditLogger&) = delete;
    AuditLogger& operator=(const AuditLogger&) = delete;

    void log(EventType type, const QString& details, const std::optional<QUuid>& screenshotID = std::nullopt,
             const std::optional<UserInfo>& userInfo = std::nullopt);

    void logCapture(const QUuid& screenshotID, const QSizeF& size);
    void logSave(const QUuid& screenshotID, const QString& path, const QString& format);
    void logCopy(const QUuid& screenshotID);
    void logExport(const QUuid& screenshotID, const QString& destination);
    void logFailure(const QString& action, const QString& errorDescription);
    void logCrash(const ExceptionInfo& exception);
    void logCrash(const QString& message);

    qint64 getLogSize() const;  // 0 when the file is missing
    QString logPath() const { return logPath_; }

    // Blocks until every entry logged before the call is in the file (the
    // crash handler may want its entry on disk before the process dies).
    void waitForPendingWrites();
    // The same, giving up after `timeout`; true when the entries are written.
    bool waitForPendingWrites(std::chrono::milliseconds timeout);

    static constexpr qint64 rotationThresholdBytes = 10 * 1024 * 1024;
    static constexpr int keptArchives = 5;
    static QString idText(const QUuid& id);  // "5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3"

private:
    void rotateLogIfNeeded();  // on the log queue
    void cleanupOldLogs();
    void writeEntry(const AuditEntry& entry);

    QString folder_;
    QString logPath_;
    std::function<QDateTime()> clock_;
    std::unique_ptr<SerialQueue> logQueue_;  // last: drained before the fields above go
};

QString toString(AuditLogger::EventType type);  // "CAPTURE", "APP_LAUNCH", ...
std::optional<AuditLogger::EventType> auditEventTypeFromString(const QString& rawValue);
