#include "Utilities/CrashHandler.h"

#include "Core/AuditLogger.h"
#include "Core/Logger.h"
#include "Platform/SafeFile.h"
#include "Platform/XdgPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <typeinfo>

namespace {

std::atomic<CrashHandler*> installedHandler{nullptr};

// Every report starts with this line's beginning (see crashMessage).
constexpr char reportStart[] = "CRASH: Uncaught Exception: ";

constexpr int handledSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGTRAP, SIGILL};

// Signal context: only resetting the disposition and raising are safe here.
extern "C" void pelloquinSignalHandler(int signalNumber)
{
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    raise(signalNumber);
}

QString demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString result = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return result;
}

QStringList stackSymbols(int framesToSkip)
{
    void* frames[128];
    const int count = backtrace(frames, 128);
    char** symbols = backtrace_symbols(frames, count);
    QStringList result;
    if (!symbols)
        return result;
    for (int i = framesToSkip; i < count; ++i)
        result << QString::fromLocal8Bit(symbols[i]);
    std::free(symbols);
    return result;
}

// A record that cannot be written (a full disk) is said in the log, which the
// crash path drains before the process ends.
void writeAtomically(const QString& path, const QByteArray& bytes)
{
    const Result<QString> written = SafeFile::write(path, bytes, SafeFile::Access::userOnly);
    if (!written)
        Logger::shared().error(QStringLiteral("Cannot save the crash record ") + path + QStringLiteral(": ") + written.error());
}

}  // namespace

CrashHandler& CrashHandler::shared()
{
    static CrashHandler* instance = [] {
        const QString preferred = XdgPaths::logsDir() + QStringLiteral("/Crashes");
        if (XdgPaths::ensurePrivateDir(preferred))
            return new CrashHandler(preferred);
        const QString runtime = XdgPaths::privateRuntimeDir();
        return new CrashHandler(preferred, runtime.isEmpty() ? QString() : runtime + QStringLiteral("/Crashes"));
    }();
    return *instance;
}

CrashHandler::CrashHandler(QString crashDirectory, QString fallbackDirectory)
    : crashDirectory_(std::move(crashDirectory))
{
    // Without a usable folder the files are simply not written: a crash
    // costs its report, never a write through somebody else's link.
    usable_ = XdgPaths::ensurePrivateDir(crashDirectory_);
    if (!usable_ && !fallbackDirectory.isEmpty() && XdgPaths::ensurePrivateDir(fallbackDirectory)) {
        Logger::shared().warning(QStringLiteral("Crash folder unusable; crash reports go to ") + fallbackDirectory);
        crashDirectory_ = std::move(fallbackDirectory);
        usable_ = true;
    }
    crashMarkerFile_ = crashDirectory_ + QStringLiteral("/.crash_marker");
}

void CrashHandler::setup()
{
    installedHandler.store(this);
    std::set_terminate(&CrashHandler::onTerminate);
    installSignalHandlers();
    Logger::shared().info(QStringLiteral("CrashHandler installed"));
}

void CrashHandler::installSignalHandlers()
{
    for (const int signalNumber : handledSignals) {
        struct sigaction action {};
        action.sa_handler = pelloquinSignalHandler;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber, &action, nullptr);
    }
}

bool CrashHandler::hasPendingCrashReport() const
{
    return usable_ && (QFile::exists(crashMarkerFile_) || QFileInfo(crashMarkerFile_).isSymLink());
}

void CrashHandler::clearPendingCrashReport()
{
    if (usable_)
        QFile::remove(crashMarkerFile_);
}

QString CrashHandler::crashMessage(const QString& name, const std::optional<QString>& reason,
                                   const QStringList& stackSymbols)
{
    return QString::fromLatin1(reportStart) + name + u'\n' + QStringLiteral("Reason: ")
        + reason.value_or(QStringLiteral("Unknown")) + u'\n' + QStringLiteral("Stack Trace:") + u'\n'
        + stackSymbols.join(u'\n');
}

void CrashHandler::onTerminate()
{
    // A failure while recording (out of memory, a throwing logger) would
    // call terminate again; the second time, just end.
    static std::atomic_flag entered = ATOMIC_FLAG_INIT;
    if (!entered.test_and_set()) {
        if (CrashHandler* handler = installedHandler.load())
            handler->handleCurrentException();
    }
    std::abort();
}

void CrashHandler::handleCurrentException()
{
    // Skips stackSymbols, this function and onTerminate.
    const QStringList stack = stackSymbols(3);
    QString name = QStringLiteral("unknown");
    std::optional<QString> reason;
    if (const std::type_info* type = abi::__cxa_current_exception_type())
        name = demangled(type->name());
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            reason = QString::fromUtf8(exception.what());
        } catch (...) {
        }
    }
    saveCrashReport(crashMessage(name, reason, stack));
}

bool CrashHandler::isReportName(const QString& fileName)
{
    // As newReportPath() makes them: "crash_<seconds>.txt", and
    // "crash_<seconds>_NN.txt" for a later crash within the same second.
    static const QRegularExpression name(QStringLiteral("\\Acrash_[0-9]+(_[0-9]{2})?\\.txt\\z"));
    return name.match(fileName).hasMatch();
}

QString CrashHandler::newestReport() const
{
    if (!usable_)
        return QString();
    // The greatest name is the newest (plain comparison, as the names are made).
    QStringList names = QDir(crashDirectory_).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    std::sort(names.begin(), names.end(), std::greater<>());
    for (const QString& name : std::as_const(names)) {
        if (!isReportName(name))
            continue;
        QFile report(crashDirectory_ + u'/' + name);
        const qsizetype startLength = qsizetype(sizeof(reportStart) - 1);
        if (report.open(QIODevice::ReadOnly) && report.read(startLength) == QByteArray(reportStart, startLength))
            return report.fileName();
        Logger::shared().warning(QStringLiteral("Crash report: passed over a file that is not a crash record: ") + name);
    }
    return QString();
}

QString CrashHandler::newReportPath() const
{
    // Two crashes within one second must not share a report: the later one
    // gets a suffix that still sorts after the first ("_" follows ".").
    const QString stem = crashDirectory_ + QStringLiteral("/crash_")
        + QString::number(QDateTime::currentSecsSinceEpoch());
    QString path = stem + QStringLiteral(".txt");
    for (int n = 1; QFile::exists(path) && n < 100; ++n)
        path = stem + QStringLiteral("_%1.txt").arg(n, 2, 10, QLatin1Char('0'));
    return path;
}

void CrashHandler::saveCrashReport(const QString& message)
{
    Logger::shared().critical(message);
    AuditLogger::shared().logCrash(message);
    if (usable_) {
        writeAtomically(crashMarkerFile_, QByteArrayLiteral("crash_occurred"));
        writeAtomically(newReportPath(), message.toUtf8());
    }
    // The process aborts as soon as this returns; without waiting, the log
    // line and the audit entry of the crash would almost never reach their
    // files. The marker and report are already safe, so the wait is bounded:
    // a queue stuck on a dead disk must not keep a crashed program alive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(drainMilliseconds);
    Logger::shared().waitForPendingWrites(std::chrono::milliseconds(drainMilliseconds));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    AuditLogger::shared().waitForPendingWrites(std::max(left, std::chrono::milliseconds(0)));
}
