#pragma once

#include <QString>

// What a system report says about this machine, read from the usual Linux
// sources: os-release for the distribution, the kernel's DMI table for the
// machine model, sysconf for processors and memory, statvfs for free space.
struct SystemInformation {
    QString distribution;      // "Debian GNU/Linux 12 (bookworm)"
    QString kernelRelease;     // "6.1.0-18-amd64"
    QString localeName;        // "de_DE"
    QString machineModel;      // "LENOVO 20XW0026GE", "Unknown" when the firmware names none
    int processorCount = 0;    // online processors
    qint64 physicalMemoryBytes = 0;
    qint64 freeDiskBytes = 0;  // on the file system holding the home folder; 0 when unreadable

    static SystemInformation current();

    // The vendor and product names of the firmware's DMI table in `dmiFolder`
    // (normally /sys/class/dmi/id), joined by a space; "Unknown" when both are
    // missing or hold only the firmware's placeholders.
    static QString machineModelFrom(const QString& dmiFolder);
};
