/*
 * Formats log lines on the caller's thread, prints them, and leaves the file work to a serial
 * queue. The level methods, logEvent() and the logger's own start-up lines all meet in write(),
 * which passes the finished bytes to queueForFile(). Lines gather in pending_ under pendingMutex_,
 * and one queued writePendingToFile() takes them as a batch. Rotation happens only in the
 * constructor, so a long session can grow the file past the threshold.
 */
#include "Core/Logger.h"

#include "BuildInfo.h"
#include "Platform/SerialQueue.h"
#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct LevelEntry {
    LogLevel level;
    const char* name;
    const char* icon;  // UTF-8
};

// One table for names and icons; its order is the order of allLogLevels().
constexpr std::array<LevelEntry, 5> levelTable{{
    {LogLevel::debug, "DEBUG", "\xF0\x9F\x90\x9E"},              // U+1F41E
    {LogLevel::info, "INFO", "\xE2\x84\xB9\xEF\xB8\x8F"},        // U+2139 U+FE0F
    {LogLevel::warning, "WARNING", "\xE2\x9A\xA0\xEF\xB8\x8F"},  // U+26A0 U+FE0F
    {LogLevel::error, "ERROR", "\xE2\x9D\x8C"},                  // U+274C
    {LogLevel::critical, "CRITICAL", "\xF0\x9F\x9A\xA8"},        // U+1F6A8
}};

// A value outside the table falls back to the first entry, DEBUG, so callers can use the reference
// without a check.
const LevelEntry& entryFor(LogLevel level)
{
    for (const LevelEntry& entry : levelTable)
        if (entry.level == level)
            return entry;
    return levelTable[0];
}

QByteArray lastPathComponent(const char* path)
{
    const std::string_view view(path);
    const auto slash = view.find_last_of('/');
    const auto name = slash == std::string_view::npos ? view : view.substr(slash + 1);
    return QByteArray(name.data(), qsizetype(name.size()));
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

QString toString(LogLevel level) { return QString::fromLatin1(entryFor(level).name); }

std::optional<LogLevel> logLevelFromString(const QString& rawValue)
{
    for (const LevelEntry& entry : levelTable)
        if (rawValue == QLatin1String(entry.name))
            return entry.level;
    return std::nullopt;
}

QString logLevelIcon(LogLevel level) { return QString::fromUtf8(entryFor(level).icon); }

// Kept by hand beside levelTable: a new level goes into both, and one missing from levelTable
// would be logged as DEBUG.
const std::array<LogLevel, 5>& allLogLevels()
{
    static constexpr std::array<LogLevel, 5> levels{LogLevel::debug, LogLevel::info, LogLevel::warning,
                                                    LogLevel::error, LogLevel::critical};
    return levels;
}

LoggerSystemInfo LoggerSystemInfo::current()
{
    return {QString::fromUtf8(BuildInfo::version), QString::fromUtf8(BuildInfo::buildNumber),
            QSysInfo::prettyProductName(), QSysInfo::machineHostName()};
}

// ---- creation ----

Logger& Logger::shared()
{
    // Never destroyed: other shared objects may still log while the process
    // tears down. Lines still queued at a normal exit are written, though, so
    // the last lines before a quit are not lost.
    static Logger* const instance = [] {
        auto* logger = new Logger(XdgPaths::logsDir());
        std::atexit([] { Logger::shared().waitForPendingWrites(); });
        return logger;
    }();
    return *instance;
}

Logger::Logger(const QString& logDirectory)
    : Logger(logDirectory, LoggerOptions{})
{
}

Logger::Logger(const QString& logDirectory, LoggerOptions options)
    : logDirectory_(QDir::cleanPath(logDirectory))
    , currentLogFile_(logDirectory_ + QStringLiteral("/pelloquin.log"))
    , options_(std::move(options))
    , logQueue_(std::make_unique<SerialQueue>(QStringLiteral("com.morrowfell.pelloquin.logger")))
{
    // The order matters: the folder must exist before anything is appended, and an oversized file
    // must be moved away before the session header is queued, or the header could end up in the
    // archive.
    setupLogDirectory();
    rotateLogsIfNeeded();
    write(LogLevel::info, QStringLiteral("=== Logger Session Started ==="), nullptr);
    logSystemInfo();
}

Logger::~Logger()
{
    logQueue_.reset();  // runs every queued append
}

void Logger::setupLogDirectory()
{
    // The error_code overloads report failure without throwing. If the folder cannot be made, the
    // message goes to the console alone and construction goes on; later appends then lose their
    // lines.
    std::error_code error;
    const std::filesystem::path path = logDirectory_.toStdString();
    if (!std::filesystem::exists(path, error)) {
        std::filesystem::create_directories(path, error);
        if (error) {
            if (options_.console) {
                const QByteArray text =
                    "Failed to create log directory: " + QByteArray::fromStdString(error.message()) + "\n";
                std::fwrite(text.constData(), 1, size_t(text.size()), options_.console);
                std::fflush(options_.console);
            }
            return;
        }
    }
    // The log can quote what the user captured and typed: keep it to the user.
    XdgPaths::ensureUserOnlyDir(logDirectory_);
}

QString Logger::archiveFileName(int number) { return QStringLiteral("pelloquin.%1.log").arg(number); }

void Logger::rotateLogsIfNeeded()
{
    // Only a regular file strictly above 5 * 1024 * 1024 = 5242880 bytes is rotated; one of
    // exactly that size stays in use.
    const QFileInfo current(currentLogFile_);
    if (!current.exists() || !current.isFile() || current.size() <= rotationThresholdBytes)
        return;

    const QDir folder(logDirectory_);
    // QFile::rename does not replace an existing file, so the oldest archive is removed first and
    // the rest move from the highest number down: 4 to 5, 3 to 4, 2 to 3, 1 to 2. Going upwards, 1
    // could not move while 2 still exists.
    QFile::remove(folder.filePath(archiveFileName(maxArchives)));
    for (int n = maxArchives - 1; n >= 1; --n) {
        const QString from = folder.filePath(archiveFileName(n));
        if (QFileInfo::exists(from))
            QFile::rename(from, folder.filePath(archiveFileName(n + 1)));
    }
    // Takes the number the loop has just vacated. The line queued below then finds no current
    // file, and O_CREAT starts a fresh one.
    QFile::rename(currentLogFile_, folder.filePath(archiveFileName(1)));
    write(LogLevel::info, QStringLiteral("Log rotated. Previous log archived."), nullptr);
}

void Logger::logSystemInfo()
{
    const LoggerSystemInfo& info = options_.systemInfo;
    const auto orUnknown = [](const QString& value, const QString& fallback) {
        return isBlank(value) ? fallback : value;
    };
    const QString unknown = QStringLiteral("Unknown");
    write(LogLevel::info,
          QStringLiteral("App Version: ") + orUnknown(info.appVersion, unknown) + QStringLiteral(" (") +
              orUnknown(info.buildNumber, unknown) + QLatin1Char(')'),
          nullptr);
    write(LogLevel::info, QStringLiteral("OS Version: ") + info.osVersion, nullptr);
    write(LogLevel::info, QStringLiteral("Device: ") + orUnknown(info.deviceName, QStringLiteral("Unknown Computer")),
          nullptr);
}

// ---- logging ----

void Logger::debug(const QString& message, std::source_location location) { write(LogLevel::debug, message, &location); }
void Logger::info(const QString& message, std::source_location location) { write(LogLevel::info, message, &location); }
void Logger::warning(const QString& message, std::source_location location) { write(LogLevel::warning, message, &location); }
void Logger::error(const QString& message, std::source_location location) { write(LogLevel::error, message, &location); }
void Logger::critical(const QString& message, std::source_location location) { write(LogLevel::critical, message, &location); }

// The header's default argument is evaluated where log() is called, so the location has to be
// passed on: std::source_location::current() in this body would name this file instead.
void Logger::log(LogLevel level, const QString& message, std::source_location location)
{
    write(level, message, &location);
}

void Logger::logEvent(const QString& category, const QString& action, const std::optional<QString>& label)
{
    QString message = QStringLiteral("Event: [") + category + QStringLiteral("] ") + action;
    if (label)
        message += QStringLiteral(" - ") + *label;
    write(LogLevel::info, message, nullptr);
}

QByteArray Logger::formattedTimestamp() const
{
    // Formatted by hand rather than through QLocale: the log must read the
    // same whatever locale, digits or calendar the user has chosen, so that
    // lines sort and parse alike on every machine. Local time, 24-hour clock.
    const auto now = options_.clock ? options_.clock() : std::chrono::system_clock::now();
    const auto sinceEpoch = now.time_since_epoch();
    // floor rounds towards the past, so the milliseconds stay between 0 and 999 even before 1970:
    // -0.25 s becomes -1 s plus 750 ms, where truncation would give 0 s and -250 ms.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    const std::time_t time = std::time_t(seconds.count());
    std::tm local{};
    localtime_r(&time, &local);
    char buffer[40];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The result has the form
    // "2031-03-07 09:05:02.047".
    const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d",
                                     local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                     local.tm_min, local.tm_sec, int(millis));
    return QByteArray(buffer, length);
}

void Logger::write(LogLevel level, const QString& message, const std::source_location* location)
{
    const LevelEntry& entry = entryFor(level);
    QByteArray line = formattedTimestamp();
    line.reserve(line.size() + message.size() + 96);
    line += " [";
    line += entry.name;
    line += "] ";
    line += entry.icon;
    line += ' ';
    if (location) {
        line += '[';
        line += lastPathComponent(location->file_name());
        line += ':';
        line += QByteArray::number(location->line());
        line += ' ';
        line += functionName(location->function_name()).toUtf8();
        line += "] ";
    }
    line += message.toUtf8();
    line += '\n';

    if (options_.console) {
        std::fwrite(line.constData(), 1, size_t(line.size()), options_.console);
        std::fflush(options_.console);
    }
    queueForFile(line);
}

// ---- the file ----

void Logger::queueForFile(const QByteArray& line)
{
    // Only the first line after a batch was taken schedules a task. If three lines arrive before
    // that task runs, the first sets the flag and the other two just join pending_, so one append
    // writes all three.
    bool schedule = false;
    {
        std::scoped_lock lock(pendingMutex_);
        pending_ += line;
        schedule = !writeScheduled_;
        writeScheduled_ = true;
    }
    if (schedule)
        logQueue_->async([this] { writePendingToFile(); });
}

void Logger::writePendingToFile()
{
    QByteArray batch;
    {
        std::scoped_lock lock(pendingMutex_);
        // The swap empties pending_ without copying its bytes, and the flag is cleared under the
        // same lock. A line that arrives during the write below therefore schedules a new task;
        // clearing the flag only afterwards would leave that line waiting with none.
        batch.swap(pending_);
        writeScheduled_ = false;
    }
    if (batch.isEmpty())
        return;
    // Opened and closed for every batch, so a file moved away or deleted while
    // we run is simply created anew. Failures lose the lines and nothing else.
    const QByteArray path = QFile::encodeName(currentLogFile_);
    // O_APPEND puts the data at the current end of the file, O_CLOEXEC keeps the descriptor out of
    // programs started by exec, and 0600 applies only to a newly created file; an existing one
    // keeps its mode.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char* data = batch.constData();
    qsizetype left = batch.size();
    while (left > 0) {
        // write() may accept fewer bytes than asked: of 1000 it may take 600, and the next round
        // sends the remaining 400. An interruption by a signal (EINTR) means a retry; another
        // error drops the rest of the batch.
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        data += written;
        left -= written;
    }
    ::close(fd);
}

void Logger::waitForPendingWrites()
{
    if (logQueue_)
        logQueue_->drain();
}

bool Logger::waitForPendingWrites(std::chrono::milliseconds timeout)
{
    return !logQueue_ || logQueue_->drain(timeout);
}

QString Logger::getLogFileURL() const { return currentLogFile_; }

QStringList Logger::getAllLogFiles() const
{
    QStringList files;
    const QDir folder(logDirectory_);
    // Selected by name, not by archive number: "pelloquin.3.log" fits, "pelloquin_log.txt" does
    // not because its suffix is "txt". The entries come unsorted, so a caller that needs newest
    // first has to order them.
    const auto entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& info : entries)
        if (info.fileName().contains(QLatin1String("pelloquin")) && info.suffix() == QLatin1String("log"))
            files << info.absoluteFilePath();
    return files;
}

// ---- caller names ----

QString Logger::functionName(const char* compilerName)
{
    // GCC spells a member as "void Foo::bar(int) const" and a lambda inside it
    // as "Foo::bar(int)::<lambda()>"; the short name is everything up to the
    // first parameter list that is not inside template brackets, minus the
    // return type (the last space outside brackets before it).
    const std::string_view text(compilerName ? compilerName : "");
    // Brackets that belong to an operator's name ("operator<<", "operator->",
    // "operator()") are part of the name, not template or parameter brackets.
    const auto inOperatorName = [&](size_t i) {
        // In "Foo::operator()(int)" the first parenthesis follows "operator" and is part of the
        // name; the second follows ")" and starts the parameters.
        if (text[i] == '(')
            return text.substr(0, i).ends_with("operator");
        // Steps back over the symbols before this one, so that both characters of "operator<<" and
        // the ">" of "operator->" are recognised.
        size_t start = i;
        while (start > 0 && std::string_view("<>=-").find(text[start - 1]) != std::string_view::npos)
            --start;
        return text.substr(0, start).ends_with("operator");
    };
    // In "std::map<int, QString> Foo::bar(int) const" the space after the comma lies at depth 1
    // and is ignored, the one after ">" moves nameStart to "Foo", and the parenthesis ends the
    // scan before the space of " const" could move it again.
    int depth = 0;
    size_t nameStart = 0;
    size_t nameEnd = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '<' || c == '>' || c == '(') && inOperatorName(i))
            continue;
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (depth == 0 && c == ' ')
            nameStart = i + 1;
        else if (depth == 0 && c == '(') {
            nameEnd = i;
            break;
        }
    }
    if (nameStart > nameEnd)
        nameStart = 0;
    const auto name = text.substr(nameStart, nameEnd - nameStart);
    // Anonymous namespaces say nothing a reader can use.
    return QString::fromUtf8(name.data(), qsizetype(name.size())).remove(QLatin1String("{anonymous}::"));
}
