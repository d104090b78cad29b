// The plain legacy log in the Documents folder and its system report.
#include "Core/LogManager.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

SystemInformation knownMachine()
{
    SystemInformation system;
    system.distribution = "Debian GNU/Linux 12 (bookworm)";
    system.kernelRelease = "6.1.0-18-amd64";
    system.localeName = "de_DE";
    system.machineModel = "LENOVO 20XW0026GE";
    system.processorCount = 8;
    // Five bytes over 16 GB must still read as 16384 MB, so the surplus may not push the figure
    // up.
    system.physicalMemoryBytes = 16LL * 1024 * 1024 * 1024 + 5;
    // One byte short of 3 MB: 3145727 / 1048576 is just under 3 and the report must say 2 MB, so
    // sizes are cut down and not rounded to the nearest.
    system.freeDiskBytes = 3 * 1024 * 1024 - 1;
    return system;
}

// A file that cannot be opened gives a null string, so a missing log shows up as a failed text
// check in the caller.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A failed assertion leaves only this helper; the calling test goes on. The file is closed, and so
// flushed, when the helper returns.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

}  // namespace

TEST(LogManager, TheReportNamesTheMachineLineByLine)
{
    EXPECT_EQ(LogManager::systemReport(knownMachine(), "1.2.0", "47"),
              "\n"
              "=== SYSTEM REPORT ===\n"
              "App Version: 1.2.0 (Build 47)\n"
              "OS Version: Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)\n"
              "Locale: de_DE\n"
              "Model: LENOVO 20XW0026GE\n"
              "Processors: 8\n"
              "Physical Memory: 16384 MB\n"
              "Disk Space (Free): 2 MB\n"
              "=====================\n");
}

TEST(LogManager, FirstUseRecordsTheLaunchAndReportThenAppendsEachRecord)
{
    QTemporaryDir documents;
    const QString path = QDir(documents.path()).filePath("pelloquin_log.txt");
    writeFile(path, "an older run\n");

    LogManager manager(documents.path(), knownMachine(), "1.2.0", "47");
    manager.log("disk nearly full", LogType::warning);
    manager.log("it fell over", LogType::crash);
    manager.log("plain");

    const QString text = readAll(path);
    ASSERT_TRUE(text.startsWith("an older run\n")) << "the file is only ever appended to";
    // Matches the head of a record: a bracketed stamp, whatever its text, and then the type.
    // Report lines carry no brackets, so the whole report counts as one record.
    static const QRegularExpression record(R"(\[[^\]]+\] \[(INFO|WARNING|ERROR|CRASH)\] )");
    QStringList order;
    for (auto it = record.globalMatch(text); it.hasNext();)
        order << it.next().captured(1);
    // The launch and the report give the first two INFO entries, then come the three calls in
    // order; the last one names no type and is written as INFO.
    EXPECT_EQ(order, QStringList({"INFO", "INFO", "WARNING", "CRASH", "INFO"}));
    EXPECT_TRUE(text.contains("] [INFO] App Launched: Pelloquin 1.2.0\n"));
    // The report starts on its own line and its record ends in an empty line.
    EXPECT_TRUE(text.contains("] [INFO] \n=== SYSTEM REPORT ===\n"));
    // The report ends in a line break of its own and the record adds another, hence the empty line
    // before the next stamp.
    EXPECT_TRUE(text.contains("=====================\n\n["));
    EXPECT_TRUE(text.endsWith("] [INFO] plain\n"));
}

TEST(LogManager, WithoutADocumentsFolderRecordsStillGoOut)
{
    LogManager manager(std::nullopt, knownMachine(), "1.0", "1");
    EXPECT_FALSE(manager.logFilePath().has_value());
    manager.log("nowhere to write");  // must not fail
    EXPECT_TRUE(manager.systemInfo().contains("Model: LENOVO 20XW0026GE"));
}

TEST(LogManager, TheSharedLogAndPQLogWriteToTheDocumentsFolder)
{
    // PQLog is given no folder, so the test looks where Qt places the user's documents.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documents.startsWith(QDir::homePath())) << "tests never write to the real home";
    ASSERT_TRUE(QDir().mkpath(documents));
    PQLog("from a script");
    PQLog("bad news", LogType::error);
    const QString text = readAll(QDir(documents).filePath("pelloquin_log.txt"));
    EXPECT_TRUE(text.contains("] [INFO] App Launched: Pelloquin "));
    EXPECT_TRUE(text.contains("] [INFO] from a script\n"));
    EXPECT_TRUE(text.contains("] [ERROR] bad news\n"));
}

TEST(LogManager, TypesReadBackOnlyByTheirExactNames)
{
    for (LogType type : {LogType::info, LogType::warning, LogType::error, LogType::crash})
        EXPECT_EQ(logTypeFromString(toString(type)), type);
    // Records print INFO, yet that spelling does not read back, so the name from toString() and
    // the printed one are different strings.
    EXPECT_FALSE(logTypeFromString("INFO").has_value());
    EXPECT_FALSE(logTypeFromString("").has_value());
}

TEST(SystemInformation, TheModelComesFromTheFirmwareUnlessItIsAPlaceholder)
{
    struct Case {
        const char* vendor;
        const char* product;
        const char* expected;
    };
    // A null pointer means the file is not written at all. Line breaks are trimmed, placeholders
    // count as absent, and Unknown is left when neither value is usable.
    const Case cases[] = {
        {"LENOVO\n", "20XW0026GE\n", "LENOVO 20XW0026GE"},
        {"QEMU", "Standard PC (Q35 + ICH9, 2009)", "QEMU Standard PC (Q35 + ICH9, 2009)"},
        {"To be filled by O.E.M.", "Default string", "Unknown"},
        {"Dell Inc.", nullptr, "Dell Inc."},
        {nullptr, nullptr, "Unknown"},
    };
    // Each case gets a fresh folder, so a file left out is really missing and not a leftover of
    // the case before.
    for (const Case& c : cases) {
        QTemporaryDir dmi;
        if (c.vendor)
            writeFile(dmi.filePath("sys_vendor"), c.vendor);
        if (c.product)
            writeFile(dmi.filePath("product_name"), c.product);
        EXPECT_EQ(SystemInformation::machineModelFrom(dmi.path()), c.expected);
    }
    const SystemInformation here = SystemInformation::current();
    EXPECT_GT(here.processorCount, 0);
    EXPECT_GT(here.physicalMemoryBytes, 0);
    EXPECT_FALSE(here.machineModel.isEmpty());
}
