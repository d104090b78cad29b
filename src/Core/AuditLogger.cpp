#include "Core/AuditLogger.h"

#include "Platform/SafeFile.h"
#include "Platform/SerialQueue.h"
#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Type = AuditLogger::EventType;

struct TypeEntry {
    Type type;
    const char* rawValue;
};
constexpr std::array<TypeEntry, 10> typeTable{{
    {Type::capture, "CAPTURE"},
    {Type::save, "SAVE"},
    {Type::copy, "COPY"},
    {Type::restore, "RESTORE"},
    {Type::delete_, "DELETE"},
    {Type::export_, "EXPORT"},
    {Type::appLaunch, "APP_LAUNCH"},
    {Type::appTerminate, "APP_TERMINATE"},
    {Type::failure, "FAILURE"},
    {Type::crash, "CRASH"},
}};

QString wholeNumber(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(qint64(std::trunc(std::clamp(value, -9.2e18, 9.2e18))));
}

// An entry is in the file whole or not at all. A write cut short (a full
// disk) is cut back off, so the file ends where the last whole entry ended;
// a file that ends inside an entry all the same (the program killed in the
// middle of a write) gets a line break first, so the next entry starts a
// line of its own instead of being glued onto the torn one.
void appendToFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    QByteArray out = bytes;
    char last = '\n';
    if (end > 0 && ::pread(fd, &last, 1, end - 1) == 1 && last != '\n')
        out.prepend('\n');
    int code = 0;
    if (!SafeFile::writeAll(fd, out, &code) && end >= 0)
        (void)::ftruncate(fd, end);  // this entry is lost, nothing more
    ::close(fd);
}

}  // namespace

QString toString(AuditLogger::EventType type)
{
    for (const TypeEntry& entry : typeTable)
        if (entry.type == type)
            return QString::fromLatin1(entry.rawValue);
    return {};
}

std::optional<AuditLogger::EventType> auditEventTypeFromString(const QString& rawValue)
{
    for (const TypeEntry& entry : typeTable)
        if (rawValue == QLatin1String(entry.rawValue))
            return entry.type;
    return std::nullopt;
}

// ---- entries ----

namespace {

// Every field is written as it came, so a crash message may span lines. Each
// line after an entry's first starts with two spaces: only an entry's own
// first line starts with "[", and no text inside a field (a crash message,
// a file name) can pass for an entry of its own. Every kind of line break a
// reader might split on counts, a CR LF pair as one.
QString continuationsIndented(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool lineBreak = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!lineBreak) {
            out += text.at(i);
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        out += QStringLiteral("\n  ");
    }
    return out;
}

}  // namespace

QByteArray AuditLogger::AuditEntry::line() const
{
    QString text = QLatin1Char('[') + timestamp.toUTC().toString(Qt::ISODate) + QStringLiteral("] [") +
                   toString(eventType) + QLatin1Char(']');
    if (screenshotID)
        text += QStringLiteral(" [ID:") + *screenshotID + QLatin1Char(']');
    text += QLatin1Char(' ') + details;
    if (userInfo) {
        QStringList pairs;
        for (auto it = userInfo->begin(); it != userInfo->end(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value();
        text += QStringLiteral(" {") + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return continuationsIndented(text).toUtf8() + '\n';
}

QJsonObject AuditLogger::AuditEntry::toJson() const
{
    QJsonObject json{{"timestamp", timestamp.toUTC().toString(Qt::ISODate)},
                     {"eventType", toString(eventType)},
                     {"details", details}};
    if (screenshotID)
        json.insert("screenshotID", *screenshotID);
    if (userInfo) {
        QJsonObject pairs;
        for (auto it = userInfo->begin(); it != userInfo->end(); ++it)
            pairs.insert(it.key(), it.value());
        json.insert("userInfo", pairs);
    }
    return json;
}

Result<AuditLogger::AuditEntry> AuditLogger::AuditEntry::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Result<AuditEntry>::failure(QStringLiteral("an audit entry is not an object"));
    const QJsonObject json = value.toObject();
    AuditEntry entry;
    const QJsonValue timestamp = json.value("timestamp");
    entry.timestamp = QDateTime::fromString(timestamp.toString(), Qt::ISODate);
    if (!timestamp.isString() || !entry.timestamp.isValid())
        return Result<AuditEntry>::failure(QStringLiteral("timestamp is missing or not a date"));
    const auto type = auditEventTypeFromString(json.value("eventType").toString());
    if (!type)
        return Result<AuditEntry>::failure(QStringLiteral("eventType is missing or unknown"));
    entry.eventType = *type;
    if (!json.value("details").isString())
        return Result<AuditEntry>::failure(QStringLiteral("details is missing or not text"));
    entry.details = json.value("details").toString();

    const QJsonValue id = json.value("screenshotID");
    if (id.isString())
        entry.screenshotID = id.toString();
    else if (!id.isUndefined() && !id.isNull())
        return Result<AuditEntry>::failure(QStringLiteral("screenshotID is not text"));

    const QJsonValue pairs = json.value("userInfo");
    if (pairs.isObject()) {
        UserInfo info;
        const QJsonObject object = pairs.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isString())
                return Result<AuditEntry>::failure(QStringLiteral("userInfo holds a value that is not text"));
            info.insert(it.key(), it.value().toString());
        }
        entry.userInfo = info;
    } else if (!pairs.isUndefined() && !pairs.isNull()) {
        return Result<AuditEntry>::failure(QStringLiteral("userInfo is not an object"));
    }
    return entry;
}

// ---- creation ----

AuditLogger& AuditLogger::shared()
{
    // Never destroyed (a crash may log while the process tears down), but a
    // normal exit still writes what is queued.
    static AuditLogger* const instance = [] {
        auto* logger = new AuditLogger(XdgPaths::appDataDir());
        std::atexit([] { AuditLogger::shared().waitForPendingWrites(); });
        return logger;
    }();
    return *instance;
}

AuditLogger::AuditLogger(const QString& folder, std::function<QDateTime()> clock)
    : folder_(QDir::cleanPath(folder))
    , logPath_(folder_ + QStringLiteral("/audit.log"))
    , clock_(clock ? std::move(clock) : [] { return QDateTime::currentDateTimeUtc(); })
    , logQueue_(std::make_unique<SerialQueue>(QStringLiteral("com.pelloquin.audit")))
{
    // On the queue, as every disk call of the audit trail: the program may
    // first use it at its very end, whose thread must not wait on a disk
    // that hangs.
    logQueue_->async([this] {
        // The audit trail names what the user copied and saved: keep it to them.
        XdgPaths::ensureUserOnlyDir(folder_);
        rotateLogIfNeeded();
    });
}

AuditLogger::~AuditLogger() { logQueue_.reset(); }

void AuditLogger::rotateLogIfNeeded()
{
    if (getLogSize() <= rotationThresholdBytes)
        return;
    const qint64 seconds = clock_().toSecsSinceEpoch();
    const QString archive = folder_ + QStringLiteral("/audit-%1.log").arg(seconds);
    QFile::rename(logPath_, archive);  // fails, and leaves the file, when the name is taken
    cleanupOldLogs();
    // On the queue already: the first line of the new file, before anything logged since.
    writeEntry(AuditEntry{clock_(), EventType::appLaunch, QStringLiteral("Audit log rotated"), std::nullopt, std::nullopt});
}

void AuditLogger::cleanupOldLogs()
{
    const QDir folder(folder_);
    if (!folder.exists())
        return;
    QFileInfoList archives;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort))
        if (info.fileName().startsWith(QLatin1String("audit-")) && info.suffix() == QLatin1String("log"))
            archives << info;
    if (archives.size() <= keptArchives)
        return;

    // An archive's age is its creation time. Not every file system records
    // one, and archives made in one burst share it: then the seconds in the
    // archive's name (when it was archived) decide, and last its final write.
    struct Age {
        QDateTime created;
        std::optional<qint64> namedSeconds;
        QDateTime modified;
    };
    const auto ageOf = [](const QFileInfo& info) {
        static const QRegularExpression named(QStringLiteral("^audit-(\\d{1,12})\\.log$"));
        const QRegularExpressionMatch match = named.match(info.fileName());
        std::optional<qint64> seconds;
        if (match.hasMatch())
            seconds = match.captured(1).toLongLong();
        return Age{info.birthTime(), seconds, info.lastModified()};
    };
    std::vector<std::pair<Age, QString>> byAge;
    for (const QFileInfo& info : archives)
        byAge.emplace_back(ageOf(info), info.absoluteFilePath());
    const auto effectiveCreation = [](const Age& age) {
        if (age.created.isValid())
            return age.created;
        if (age.namedSeconds)
            return QDateTime::fromSecsSinceEpoch(*age.namedSeconds, Qt::UTC);
        return age.modified;  // invalid when unreadable: the most distant past
    };
    std::stable_sort(byAge.begin(), byAge.end(), [&](const auto& a, const auto& b) {
        const Age &x = a.first, &y = b.first;
        const QDateTime cx = effectiveCreation(x), cy = effectiveCreation(y);
        if (cx.isValid() != cy.isValid())
            return cx.isValid();
        if (cx != cy)
            return cx > cy;
        if (x.namedSeconds.value_or(-1) != y.namedSeconds.value_or(-1))
            return x.namedSeconds.value_or(-1) > y.namedSeconds.value_or(-1);
        return x.modified > y.modified;
    });
    for (size_t i = keptArchives; i < byAge.size(); ++i)
        QFile::remove(byAge[i].second);
}

qint64 AuditLogger::getLogSize() const
{
    const QFileInfo info(logPath_);
    return info.exists() ? info.size() : 0;
}

// ---- logging ----

QString AuditLogger::idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

void AuditLogger::log(EventType type, const QString& details, const std::optional<QUuid>& screenshotID,
                      const std::optional<UserInfo>& userInfo)
{
    AuditEntry entry{clock_(), type, details, std::nullopt, userInfo};
    if (screenshotID)
        entry.screenshotID = idText(*screenshotID);
    logQueue_->async([this, entry = std::move(entry)] { writeEntry(entry); });
}

void AuditLogger::writeEntry(const AuditEntry& entry)
{
    XdgPaths::ensureUserOnlyDir(folder_);  // recreated if removed while we run
    appendToFile(logPath_, entry.line());
}

void AuditLogger::waitForPendingWrites()
{
    if (logQueue_)
        logQueue_->drain();
}

bool AuditLogger::waitForPendingWrites(std::chrono::milliseconds timeout)
{
    return !logQueue_ || logQueue_->drain(timeout);
}

void AuditLogger::logCapture(const QUuid& screenshotID, const QSizeF& size)
{
    log(EventType::capture, QStringLiteral("Screenshot captured"), screenshotID,
        UserInfo{{QStringLiteral("width"), wholeNumber(size.width())},
                 {QStringLiteral("height"), wholeNumber(size.height())}});
}

void AuditLogger::logSave(const QUuid& screenshotID, const QString& path, const QString& format)
{
    log(EventType::save, QStringLiteral("Screenshot saved to ") + path, screenshotID,
        UserInfo{{QStringLiteral("format"), format}});
}

void AuditLogger::logCopy(const QUuid& screenshotID)
{
    log(EventType::copy, QStringLiteral("Screenshot copied to clipboard"), screenshotID);
}

void AuditLogger::logExport(const QUuid& screenshotID, const QString& destination)
{
    log(EventType::export_, QStringLiteral("Screenshot exported"), screenshotID,
        UserInfo{{QStringLiteral("destination"), destination}});
}

void AuditLogger::logFailure(const QString& action, const QString& errorDescription)
{
    log(EventType::failure, QStringLiteral("Action failed: ") + action, std::nullopt,
        UserInfo{{QStringLiteral("error"), errorDescription}});
}

void AuditLogger::logCrash(const ExceptionInfo& exception)
{
    log(EventType::crash, QStringLiteral("App Crashed"), std::nullopt,
        UserInfo{{QStringLiteral("name"), exception.name},
                 {QStringLiteral("reason"), exception.reason.value_or(QStringLiteral("Unknown"))},
                 {QStringLiteral("stack"), exception.callStackSymbols.join(QLatin1Char('|'))}});
}

void AuditLogger::logCrash(const QString& message) { log(EventType::crash, message); }
