#pragma once

// Shared by the recognition benchmarks: Debian's tesseract program run as a
// user runs it on a saved capture, timed beside our reader.

#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <vector>

// The longest one run of the tesseract program may take: several times what
// it takes with one OpenMP thread on a busy machine.
inline constexpr int kProgramTimeLimitSeconds = 60;

// One run of the tesseract program as a user runs it on a saved capture:
// `tesseract FILE -`, default settings, English model.
struct ProgramRun {
    QString text;
    double wallMs = 0;
    double cpuMs = 0;
    QString error;  // empty when it read the file
};

inline ProgramRun runTesseractProgram(const QString& program, const QString& file)
{
    ProgramRun run;
    const double before = BenchSupport::childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    // Held to one thread, as a user runs it beside other work: its OpenMP
    // threads spin against each other on a machine of few processors and
    // make it several times slower than it is alone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, {file, QStringLiteral("-")});
    if (!process.waitForFinished(kProgramTimeLimitSeconds * 1000)) {
        const bool started = process.state() != QProcess::NotRunning;
        process.kill();
        process.waitForFinished();
        run.error = started ? QStringLiteral("skipped: the tesseract program took over %1 s on %2")
                                  .arg(kProgramTimeLimitSeconds)
                                  .arg(file)
                            : QStringLiteral("the tesseract program did not start");
        return run;
    }
    run.wallMs = double(clock.nsecsElapsed()) / 1e6;
    run.cpuMs = (BenchSupport::childrenCpuSeconds() - before) * 1000;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        run.error = QStringLiteral("the tesseract program failed on %1: %2")
                        .arg(file, QString::fromLocal8Bit(process.readAllStandardError()).left(200));
    run.text = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
