/*
 * Gathers the facts of a system report in one pass, with nothing cached between calls. A source
 * that cannot be read leads to a fallback, zero for the numbers and "Unknown" for the model, so a
 * report can still be made.
 */
#include "Platform/SystemInformation.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStorageInfo>
#include <QSysInfo>

#include <unistd.h>

namespace {

QString firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 256 bytes and trims the newline; an unreadable file gives an empty string,
    // which counts as a placeholder.
    return QString::fromUtf8(file.readLine(256)).trimmed();
}

// Firmware that was never filled in says so in many ways.
bool isPlaceholder(const QString& value)
{
    static const QStringList placeholders = {"To be filled by O.E.M.", "Default string", "System Product Name",
                                             "System manufacturer", "Not Specified", "None"};
    return value.isEmpty() || placeholders.contains(value, Qt::CaseInsensitive);
}

}  // namespace

QString SystemInformation::machineModelFrom(const QString& dmiFolder)
{
    QStringList parts;
    // Each name is judged alone: "LENOVO" with a product of "Default string" gives just "LENOVO".
    for (const char* name : {"sys_vendor", "product_name"}) {
        const QString value = firstLine(QDir(dmiFolder).filePath(QString::fromLatin1(name)));
        if (!isPlaceholder(value))
            parts << value;
    }
    return parts.isEmpty() ? QStringLiteral("Unknown") : parts.join(QLatin1Char(' '));
}

SystemInformation SystemInformation::current()
{
    SystemInformation info;
    info.distribution = QSysInfo::prettyProductName();
    info.kernelRelease = QSysInfo::kernelVersion();
    info.localeName = QLocale::system().name();
    info.machineModel = machineModelFrom(QStringLiteral("/sys/class/dmi/id"));
    // sysconf returns -1 on failure, which becomes 0 here.
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    info.processorCount = processors > 0 ? int(processors) : 0;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // Widened before multiplying, so that 4194304 pages of 4096 bytes give 17179869184 even where
    // long has 32 bits.
    info.physicalMemoryBytes = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
    const QStorageInfo home(QDir::homePath());
    info.freeDiskBytes = home.isValid() ? qMax<qint64>(0, home.bytesAvailable()) : 0;
    return info;
}
