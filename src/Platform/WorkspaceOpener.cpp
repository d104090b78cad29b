#include "Platform/WorkspaceOpener.h"

#include "Core/Logger.h"
#include "Platform/SafeFile.h"
#include "Platform/XdgPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

#include <sys/stat.h>

namespace {

// How long xdg-open has to say that it found nothing to open an address
// with. On a desktop without an opener of its own it runs the browser it
// found and waits for it, so a later end is the browser's and says nothing
// about the address.
constexpr qint64 verdictMilliseconds = 20000;

// Forwarding pages written in this run, removed once read or at the latest
// when the program ends: each names a page the user looked at.
QStringList& forwardingPages()
{
    static QStringList pages;
    return pages;
}

void removeForwardingPage(const QString& path)
{
    if (forwardingPages().removeAll(path) > 0)
        QFile::remove(path);
}

void removeEveryForwardingPage()
{
    for (const QString& path : std::exchange(forwardingPages(), {}))
        QFile::remove(path);
}

// Whether the page has been opened for reading since it was written: its
// access time passed its change time (both kept even where access times
// are updated lazily, as "relatime" does on the first read after a write).
bool hasBeenRead(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return true;  // gone: nothing left to keep
    const auto nanoseconds = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return nanoseconds(status.st_atim) > nanoseconds(status.st_mtim);
}

// xdg-open looks at the page itself (its type) before a browser has it, and
// a browser that already runs takes it over after xdg-open has ended: the
// page goes once it has been read and a browser has had time to follow it.
constexpr int readCheckMilliseconds = 5000;
constexpr int readChecks = 120;  // ten minutes; the end of the program removes it anyway

void removeOnceRead(const QString& path, int checksLeft = readChecks)
{
    QTimer::singleShot(readCheckMilliseconds, qApp, [path, checksLeft] {
        if (!forwardingPages().contains(path))
            return;
        if (hasBeenRead(path))
            removeForwardingPage(path);
        else if (checksLeft > 1)
            removeOnceRead(path, checksLeft - 1);
    });
}

// xdg-open hands a local page on as a bare path on desktops without an
// opener of their own, and a path has no room for "#section": the page
// would open at its top. Such an address is opened through a small page of
// ours that forwards the browser to the section. It lives in our own
// folder of the runtime folder: a folder of someone else's there is never
// written to nor changed.
QUrl keepingItsSection(const QUrl& url)
{
    if (!url.isLocalFile() || !url.hasFragment())
        return url;
    const QString own = XdgPaths::privateRuntimeDir();
    const QString folder = own + QStringLiteral("/pages");
    if (own.isEmpty() || !XdgPaths::makeOrCheckPrivateDir(folder)) {
        Logger::shared().warning(QStringLiteral("No private folder for the page that leads to ") + url.toDisplayString() +
                                 QStringLiteral("; the page opens at its top"));
        return url;
    }
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    const QString name = QFileInfo(url.toLocalFile()).completeBaseName() + u'-' + url.fragment().replace(unsafe, QStringLiteral("_"));
    const QString target = url.toString(QUrl::FullyEncoded).toHtmlEscaped();
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                        "<meta http-equiv=\"refresh\" content=\"0; url=%1\"><title>Pelloquin</title></head>\n"
                                        "<body><p><a href=\"%1\">%1</a></p></body></html>\n").arg(target);
    const QString path = folder + u'/' + name + QStringLiteral(".html");
    if (const Result<QString> written = SafeFile::write(path, page.toUtf8(), SafeFile::Access::userOnly); !written) {
        Logger::shared().warning(QStringLiteral("Cannot write the page that leads to ") + url.toDisplayString() + QStringLiteral(": ") +
                                 written.error() + QStringLiteral("; the page opens at its top"));
        return url;
    }
    if (forwardingPages().isEmpty())
        qAddPostRoutine(removeEveryForwardingPage);
    if (!forwardingPages().contains(path))
        forwardingPages().append(path);
    return QUrl::fromLocalFile(path);
}

// xdg-open, run by us rather than started and forgotten, so that its word
// that nothing could open the address reaches the caller.
class DesktopWorkspaceOpener : public WorkspaceOpener {
protected:
    bool openAllowed(const QUrl& url, const Failure& failed) override
    {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty()) {
            Logger::shared().warning(QStringLiteral("No xdg-open to open ") + url.toDisplayString());
            return false;
        }
        // Without a parent, and never deleted before it ends: a browser that
        // xdg-open runs in its place must not end with this program.
        auto* process = new QProcess;
        process->setProgram(opener);
        const QUrl handed = keepingItsSection(url);
        process->setArguments({handed.toString(QUrl::FullyEncoded)});
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer started;
        started.start();
        const QString shown = url.toDisplayString();
        QObject::connect(process, &QProcess::finished, process, [process, failed, started, shown, handed, url](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (handed != url)
                removeOnceRead(handed.toLocalFile());
            if ((status == QProcess::NormalExit && code == 0) || started.elapsed() > verdictMilliseconds)
                return;
            Logger::shared().warning(QStringLiteral("xdg-open could not open %1 (exit status %2)").arg(shown).arg(code));
            if (failed)
                failed();
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [process, failed, shown, handed, url](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            if (handed != url)
                removeForwardingPage(handed.toLocalFile());
            Logger::shared().warning(QStringLiteral("xdg-open could not be started for ") + shown);
            if (failed)
                failed();
        });
        process->start();
        return true;
    }
};

WorkspaceOpener* installed = nullptr;

}  // namespace

WorkspaceOpener& WorkspaceOpener::shared()
{
    static DesktopWorkspaceOpener desktop;
    return installed ? *installed : desktop;
}

WorkspaceOpener* WorkspaceOpener::setShared(WorkspaceOpener* opener)
{
    return std::exchange(installed, opener);
}

bool WorkspaceOpener::isAllowed(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"file")
        return url.host().isEmpty() && QFileInfo(url.toLocalFile()).isFile();
    if (scheme == u"mailto")
        return url.host().isEmpty() && !url.path().isEmpty();
    return false;
}

bool WorkspaceOpener::open(const QUrl& url, Failure failed)
{
    return isAllowed(url) && openAllowed(url, failed);
}
