/*
 * Checks the session log from the text of a single line up to rotation, listing, threads and
 * failing folders. Most tests build a Logger on a temporary folder with a fixed clock, a fixed
 * time zone and a temporary file as console, so whole lines can be compared byte by byte. Writing
 * may finish after the logging call returns, so a test waits for pending writes, or lets the
 * logger go out of scope, before it reads the file. The last test goes through the shared logger
 * instead and therefore looks only for its own line.
 */
#include "Core/DebugLogger.h"
#include "Core/Logger.h"
#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <thread>

namespace {

// 2025-01-31 14:05:09.042 UTC
constexpr std::chrono::milliseconds fixedTime{1738332309042};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text after the final line break is an empty piece and is dropped: "a\nb\n" gives two lines,
// not three. A missing or empty file splits into one empty piece and so gives no lines.
QList<QByteArray> fileLines(const QString& path)
{
    QList<QByteArray> lines = readFile(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The fill character lets a test tell later which file the bytes came from.
void writeFileOfSize(const QString& path, qint64 size, char fill = 'x')
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(size, fill)), size);
}

// Owns what the loggers borrow. Loggers are locals of the test body, so they are gone before
// TearDown() closes the console stream.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixed zone, so the timestamp text of the fixed clock is known.
        savedTimeZone_ = qgetenv("TZ");
        // The C library takes up a changed TZ for sure only after tzset(), so the two calls belong
        // together here and in TearDown().
        qputenv("TZ", "UTC");
        tzset();
        console_ = std::tmpfile();
        ASSERT_NE(console_, nullptr);
    }
    void TearDown() override
    {
        std::fclose(console_);
        // A null value means TZ was not set at all, which differs from set but empty, so it is
        // removed again and not set to an empty string.
        if (savedTimeZone_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedTimeZone_);
        tzset();
    }

    // The default values are the ones spelled out in the banner lines below; change both together.
    LoggerOptions options(LoggerSystemInfo info = {"2.4.1", "57", "Debian GNU/Linux 12", "atelier"}) const
    {
        LoggerOptions result;
        result.systemInfo = std::move(info);
        result.clock = [] { return std::chrono::system_clock::time_point(fixedTime); };
        result.console = console_;
        return result;
    }

    QString folder() const { return dir_.path() + "/Logs"; }
    QString logFile() const { return folder() + "/pelloquin.log"; }

    // Reads the stream from its start and leaves its position at the end. The position is shared
    // with the logger, so call this only after waitForPendingWrites().
    QByteArray consoleText() const
    {
        std::fflush(console_);
        std::rewind(console_);
        QByteArray text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, console_)) > 0)
            text.append(buffer, qsizetype(n));
        return text;
    }

    QTemporaryDir dir_;
    std::FILE* console_ = nullptr;
    QByteArray savedTimeZone_;
};

// The four lines that open every session under the fixed clock and the default options. The
// escaped bytes are the UTF-8 form of the info icon, U+2139 followed by U+FE0F.
const QByteArray banner[] = {
    "2025-01-31 14:05:09.042 [INFO] \xE2\x84\xB9\xEF\xB8\x8F === Logger Session Started ===",
    "2025-01-31 14:05:09.042 [INFO] \xE2\x84\xB9\xEF\xB8\x8F App Version: 2.4.1 (57)",
    "2025-01-31 14:05:09.042 [INFO] \xE2\x84\xB9\xEF\xB8\x8F OS Version: Debian GNU/Linux 12",
    "2025-01-31 14:05:09.042 [INFO] \xE2\x84\xB9\xEF\xB8\x8F Device: atelier",
};

// A caller with a known name and known line numbers.
int logFromHelper(Logger& logger, LogLevel level, const QString& message)
{
    // Call and return share one source line, so __LINE__ is the very line the logger records.
    // Splitting a case over two lines would break the test that compares them.
    switch (level) {
    case LogLevel::debug: logger.debug(message); return __LINE__;
    case LogLevel::info: logger.info(message); return __LINE__;
    case LogLevel::warning: logger.warning(message); return __LINE__;
    case LogLevel::error: logger.error(message); return __LINE__;
    case LogLevel::critical: logger.critical(message); return __LINE__;
    }
    return 0;
}

}  // namespace

TEST(LogLevel, NamesIconsAndParsingFollowOneTable)
{
    // The byte lengths guard the invisible U+FE0F after the info and warning signs: 3 bytes for
    // the sign plus 3 for the selector make 6, while the error sign stands alone with 3.
    const struct { LogLevel level; const char* name; const char* icon; int utf8Length; } cases[] = {
        {LogLevel::debug, "DEBUG", "\U0001F41E", 4},
        {LogLevel::info, "INFO", "\u2139\uFE0F", 6},
        {LogLevel::warning, "WARNING", "\u26A0\uFE0F", 6},
        {LogLevel::error, "ERROR", "\u274C", 3},
        {LogLevel::critical, "CRITICAL", "\U0001F6A8", 4},
    };
    // This must stop the test, since the loop indexes both lists. A new level fails here until it
    // has a row.
    ASSERT_EQ(allLogLevels().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allLogLevels()[i], c.level);
        EXPECT_EQ(toString(c.level), QLatin1String(c.name));
        EXPECT_EQ(logLevelIcon(c.level), QString::fromUtf8(c.icon));
        EXPECT_EQ(logLevelIcon(c.level).toUtf8().size(), c.utf8Length) << c.name;
        EXPECT_EQ(logLevelFromString(QLatin1String(c.name)), c.level);
    }
    // Parsing is exact: no other case, no short form, no trimming and no default level for an
    // empty name.
    for (const char* wrong : {"debug", "Info", "WARN", "", " ERROR"})
        EXPECT_EQ(logLevelFromString(QLatin1String(wrong)), std::nullopt) << wrong;
}

TEST_F(LoggerTest, EveryLevelWritesTimestampLevelIconCallerAndMessageToConsoleAndFile)
{
    Logger logger(folder(), options());
    struct Case { LogLevel level; const char* prefix; QString message; const char* written; };
    const Case cases[] = {
        {LogLevel::debug, " [DEBUG] \U0001F41E ", "zoom 1.5", "zoom 1.5"},
        {LogLevel::info, " [INFO] \u2139\uFE0F ", "ready", "ready"},
        {LogLevel::warning, " [WARNING] \u26A0\uFE0F ", "Überschrift – 写真", "Überschrift – 写真"},
        {LogLevel::error, " [ERROR] \u274C ", "", ""},
        {LogLevel::critical, " [CRITICAL] \U0001F6A8 ", "first\nsecond", "first\nsecond"},
    };
    QByteArray expected;
    for (const Case& c : cases) {
        // The helper returns the line of its own logging call, so the expected caller block
        // follows the source when lines move.
        const int line = logFromHelper(logger, c.level, c.message);
        expected += "2025-01-31 14:05:09.042" + QByteArray(c.prefix) + "[LoggerTests.cpp:" +
                    QByteArray::number(line) + " logFromHelper] " + QByteArray(c.written) + "\n";
    }
    logger.waitForPendingWrites();

    const QByteArray file = readFile(logFile());
    // Only the end is compared because the session banner comes first. The line break inside the
    // critical message is written as it is, so one call can fill two lines of the log.
    ASSERT_TRUE(file.endsWith(expected)) << file.constData();
    EXPECT_TRUE(consoleText().endsWith(expected));
    // An empty message leaves the space after the caller block at the line's end.
    EXPECT_TRUE(file.contains(" logFromHelper] \n"));
}

TEST_F(LoggerTest, OwnLinesAndEventsHaveNoCallerBlock)
{
    Logger logger(folder(), options());
    // The detail is joined on with " - "; without one the separator is left out too.
    logger.logEvent("Capture", "Started", QStringLiteral("hotkey"));
    logger.logEvent("Capture", "Cancelled", std::nullopt);
    logger.waitForPendingWrites();

    const QList<QByteArray> lines = fileLines(logFile());
    // Four banner lines and two events.
    ASSERT_EQ(lines.size(), 6);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i], banner[i]);
    EXPECT_EQ(lines[4], "2025-01-31 14:05:09.042 [INFO] \u2139\uFE0F Event: [Capture] Started - hotkey");
    EXPECT_EQ(lines[5], "2025-01-31 14:05:09.042 [INFO] \u2139\uFE0F Event: [Capture] Cancelled");
}

TEST_F(LoggerTest, BannerNamesUnknownValues)
{
    { Logger logger(folder(), options({"2.4.1", "", "Debian", ""})); }
    // The logger is already destroyed and nobody waited for it, so this also relies on its
    // destructor finishing the queued lines. An empty build and an empty device name are replaced,
    // each by its own text.
    const QList<QByteArray> lines = fileLines(logFile());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].endsWith("App Version: 2.4.1 (Unknown)"));
    EXPECT_TRUE(lines[3].endsWith("Device: Unknown Computer"));
}

TEST_F(LoggerTest, TimestampIgnoresTheUsersLocaleAndCalendar)
{
    // Arabic digits and a Buddhist-era year are what a locale-aware formatter
    // would write for these users; the log stays comparable across machines.
    for (const QLocale& locale : {QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Thai, QLocale::Thailand),
                                  QLocale(QLocale::Persian, QLocale::Iran)}) {
        // The default locale belongs to the whole process. The checks in this loop do not abort
        // the test, so the reset after it is reached even when one fails.
        QLocale::setDefault(locale);
        QTemporaryDir dir;
        LoggerOptions opts = options();
        Logger logger(dir.path(), opts);
        logger.info("x");
        logger.waitForPendingWrites();
        EXPECT_TRUE(readFile(dir.path() + "/pelloquin.log").startsWith("2025-01-31 14:05:09.042 [INFO]"))
            << locale.name().toStdString();
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(LoggerTest, SystemClockTimestampHasTheFixedShape)
{
    LoggerOptions opts = options();
    // An empty clock makes the logger read the system time.
    opts.clock = nullptr;
    Logger logger(folder(), opts);
    logger.waitForPendingWrites();
    const QByteArray first = fileLines(logFile()).value(0);
    // The stamp is 23 characters: 10 for the date, a space and 12 for the time with milliseconds.
    const QString stamp = QString::fromUtf8(first.left(23));
    const QDateTime parsed = QDateTime::fromString(stamp, "yyyy-MM-dd HH:mm:ss.zzz");
    ASSERT_TRUE(parsed.isValid()) << first.constData();
    // The stamp is parsed as local time, which the fixture has set to UTC. Two minutes of slack
    // allow for a slow machine.
    EXPECT_LT(std::abs(parsed.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_EQ(first.mid(23, 8), " [INFO] ");
}

TEST_F(LoggerTest, RotatesOnlyAFileStrictlyLargerThanTheThreshold)
{
    // A file of exactly the threshold stays; one byte more moves it away.
    const struct { qint64 size; bool rotates; } cases[] = {
        {0, false}, {Logger::rotationThresholdBytes - 1, false}, {Logger::rotationThresholdBytes, false},
        {Logger::rotationThresholdBytes + 1, true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        writeFileOfSize(dir.path() + "/pelloquin.log", c.size);
        { Logger logger(dir.path(), options()); }
        const QByteArray current = readFile(dir.path() + "/pelloquin.log");
        const bool archived = QFileInfo::exists(dir.path() + "/pelloquin.1.log");
        EXPECT_EQ(archived, c.rotates) << c.size;
        if (c.rotates) {
            // The archive has the full old size, so the file is moved whole and not cut.
            EXPECT_EQ(QFileInfo(dir.path() + "/pelloquin.1.log").size(), c.size);
            const QList<QByteArray> lines = fileLines(dir.path() + "/pelloquin.log");
            // The rotation notice comes before the four banner lines, so the new file holds five.
            ASSERT_EQ(lines.size(), 5);
            EXPECT_EQ(lines[0], "2025-01-31 14:05:09.042 [INFO] \u2139\uFE0F Log rotated. Previous log archived.");
            EXPECT_EQ(lines[1], banner[0]);
        } else {
            EXPECT_EQ(current.left(c.size), QByteArray(c.size, 'x')) << "the banner is appended";
            EXPECT_TRUE(current.mid(c.size).startsWith(banner[0]));
        }
    }
}

TEST_F(LoggerTest, RotationShiftsArchivesAndDropsTheOldest)
{
    // Each archive moves up one number and gaps move along. With only archive 2 present, it
    // becomes 3, the current file becomes 1, and nothing is left at 2. With all five present, the
    // former 5 is dropped.
    const struct { const char* name; QList<int> present; QList<int> expectedFrom; } cases[] = {
        // expectedFrom[n-1]: which former archive (0 = the current file, -1 = none) is archive n afterwards
        {"all five", {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
        {"only two", {2}, {0, -1, 2, -1, -1}},
        {"none", {}, {0, -1, -1, -1, -1}},
        {"gap at three", {1, 2, 4}, {0, 1, 2, -1, 4}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        writeFileOfSize(folder.filePath("pelloquin.log"), Logger::rotationThresholdBytes + 1, '0');
        // Size and fill both name the origin: archive 2 is 12 bytes of '2', and the current file
        // is filled with '0'. After rotation the content tells which file landed where.
        for (int n : c.present)
            writeFileOfSize(folder.filePath(Logger::archiveFileName(n)), 10 + n, char('0' + n));
        { Logger logger(dir.path(), options()); }
        for (int n = 1; n <= 5; ++n) {
            const int from = c.expectedFrom[n - 1];
            const QString path = folder.filePath(Logger::archiveFileName(n));
            if (from < 0) {
                EXPECT_FALSE(QFileInfo::exists(path)) << c.name << " archive " << n;
                continue;
            }
            const QByteArray content = readFile(path);
            const qint64 size = from == 0 ? Logger::rotationThresholdBytes + 1 : 10 + from;
            EXPECT_EQ(content.size(), size) << c.name << " archive " << n;
            EXPECT_EQ(content.left(1), QByteArray(1, char('0' + from))) << c.name << " archive " << n;
        }
        // The former fifth archive must be gone, not pushed on to a sixth.
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(Logger::archiveFileName(6))));
        EXPECT_TRUE(readFile(folder.filePath("pelloquin.log")).contains("Log rotated. Previous log archived."));
    }
}

TEST_F(LoggerTest, ListsTheCurrentFileAndArchivesOnly)
{
    // A subfolder and near misses in name, ending and letter case must all stay out of the list.
    QDir().mkpath(folder() + "/Crashes");
    for (const char* name : {"pelloquin.1.log", "pelloquin.2.log", "notes.log", "pelloquin.txt", "Pelloquin.3.log"})
        writeFileOfSize(folder() + "/" + name, 1);
    Logger logger(folder(), options());
    logger.waitForPendingWrites();

    QStringList names;
    for (const QString& path : logger.getAllLogFiles())
        names << QFileInfo(path).fileName();
    // Sorted because the order of the returned list is not what is checked here.
    names.sort();
    EXPECT_EQ(names, QStringList({"pelloquin.1.log", "pelloquin.2.log", "pelloquin.log"}));
    EXPECT_EQ(logger.getLogFileURL(), logFile());
}

TEST_F(LoggerTest, CreatesAUserOnlyFolder)
{
    // Several parent folders are missing too, so the whole path has to be made.
    const QString nested = dir_.path() + "/state/MorrowFell/Pelloquin/Logs";
    Logger logger(nested, options());
    logger.waitForPendingWrites();
    EXPECT_TRUE(QFileInfo::exists(nested + "/pelloquin.log"));
    EXPECT_EQ(QFileInfo(nested).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
}

TEST_F(LoggerTest, AFolderThatCannotBeMadeIsReportedOnTheConsoleAndLinesStillPrint)
{
    // A plain file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the user running the tests has.
    writeFileOfSize(dir_.path() + "/blocker", 1);
    Logger logger(dir_.path() + "/blocker/Logs", options());
    logger.info("still here");
    logger.waitForPendingWrites();
    const QByteArray console = consoleText();
    // The failure comes out before the banner, as the first thing on the console.
    EXPECT_TRUE(console.startsWith("Failed to create log directory: ")) << console.constData();
    EXPECT_TRUE(console.contains("] still here\n"));
}

TEST_F(LoggerTest, LinesFromManyThreadsReachTheFileWholeAndInOrderPerThread)
{
    LoggerOptions opts = options();
    // No console stream: only the file is checked here.
    opts.console = nullptr;
    Logger logger(folder(), opts);
    constexpr int threads = 8, perThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&logger, t] {
            for (int i = 0; i < perThread; ++i)
                logger.info(QStringLiteral("thread %1 line %2").arg(t).arg(i));
        });
    for (auto& worker : workers)
        worker.join();
    logger.waitForPendingWrites();

    std::vector<int> next(threads, 0);
    int count = 0;
    for (const QByteArray& line : fileLines(logFile())) {
        const int at = line.indexOf("] thread ");
        if (at < 0)
            continue;
        const QList<QByteArray> words = line.mid(at + 2).split(' ');
        ASSERT_EQ(words.size(), 4) << line.constData();
        const int t = words[1].toInt();
        // Each thread's numbers must rise one by one from 0, so a lost, repeated or swapped line
        // fails here. Nothing is asked about the order between threads.
        EXPECT_EQ(words[3].toInt(), next[t]++) << line.constData();
        ++count;
    }
    EXPECT_EQ(count, threads * perThread);
}

TEST_F(LoggerTest, ALogFileRemovedWhileRunningIsCreatedAgain)
{
    Logger logger(folder(), options());
    logger.waitForPendingWrites();
    // On Linux a handle still open on a removed file goes on writing to a file without a name, so
    // the logger has to notice that the path is gone.
    ASSERT_TRUE(QFile::remove(logFile()));
    logger.error("after removal");
    logger.waitForPendingWrites();
    const QList<QByteArray> lines = fileLines(logFile());
    // Only the new line is there; the banner belongs to the start of a session and is not
    // repeated.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("] after removal"));
}

TEST(LoggerFunctionName, ShortensCompilerSpellings)
{
    // Return type, parameters and trailing qualifiers go, while the class stays. Spaces and commas
    // inside template brackets must not end the name, a lambda takes the name of the function
    // around it, and operator() keeps its own parentheses.
    const struct { const char* spelled; const char* shortName; } cases[] = {
        {"void logFromHelper(Logger&, LogLevel, const QString&)", "logFromHelper"},
        {"void AppDelegate::handleCaptureComplete(const QImage&, const QRectF&, DisplayID)",
         "AppDelegate::handleCaptureComplete"},
        {"bool OverlayWindow::isLocked() const", "OverlayWindow::isLocked"},
        {"OverlayWindow::OverlayWindow(QWidget*)", "OverlayWindow::OverlayWindow"},
        {"const QString& Theme::name() const", "Theme::name"},
        {"std::map<int, QString> Cache::entries(std::pair<int, int>)", "Cache::entries"},
        {"void Box<T>::put(T) [with T = int]", "Box<T>::put"},
        {"AppDelegate::startNewCapture(double)::<lambda()>", "AppDelegate::startNewCapture"},
        {"bool Stroke::operator==(const Stroke&) const", "Stroke::operator=="},
        {"bool Less::operator()(int, int) const", "Less::operator()"},
        {"QDebug operator<<(QDebug, const Stroke&)", "operator<<"},
        {"int main(int, char**)", "main"},
        {"void {anonymous}::flushAll()", "flushAll"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Logger::functionName(c.spelled), QLatin1String(c.shortName)) << c.spelled;
}

TEST(DebugLogger, WritesADebugLineNamingTheShimsCaller)
{
    // The logging call must stay directly below, or the + 1 names the wrong line.
    const int line = __LINE__ + 1;
    DebugLogger::shared().log("selection started at (10.0, 20.0)");
    // The shim hands its line to the shared logger, so that is the one to wait for.
    Logger::shared().waitForPendingWrites();

    const QByteArray file = readFile(XdgPaths::logsDir() + "/pelloquin.log");
    // GoogleTest builds the class name from the suite and test names, so renaming this test
    // changes the expected text. The stamp is left out because the fixed clock is not used here.
    const QByteArray expected = "[DEBUG] \U0001F41E [LoggerTests.cpp:" + QByteArray::number(line) +
                                " DebugLogger_WritesADebugLineNamingTheShimsCaller_Test::TestBody] selection started at "
                                "(10.0, 20.0)\n";
    EXPECT_TRUE(file.contains(expected)) << file.constData();
    EXPECT_TRUE(file.contains("=== Logger Session Started ==="));
}
