#pragma once

// Shared by the benchmark programs: a private home folder, capture-like
// images, and figures taken as medians of repeated runs.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtMath>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace BenchSupport {

// Processor time of this process, every thread, user and system.
inline double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time, user and system, of the child processes waited for so far.
inline double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `bench` `repetitions` times and reports each run as one sample, beside
// the least and the greatest of them; scripts/bench-table prints the median
// with those two. A mean over one run's iterations hides a slow iteration in
// the figure; a median of runs leaves it to the max. With `oneIterationEach`
// every run is one iteration: a figure of the real program (a key to a
// painted window) is then the median of single trips.
inline benchmark::internal::Benchmark* sampled(benchmark::internal::Benchmark* bench, int repetitions,
                                                bool oneIterationEach = false)
{
    if (oneIterationEach)
        bench->Iterations(1);
    return bench->Repetitions(repetitions)
        ->ComputeStatistics("min", [](const std::vector<double>& values) {
            return *std::min_element(values.begin(), values.end());
        })
        ->ComputeStatistics("max", [](const std::vector<double>& values) {
            return *std::max_element(values.begin(), values.end());
        });
}

// Points HOME and the XDG folders into a temporary folder, so a benchmark
// never writes into the real home (log files, caches, preferences).
inline void isolateHome()
{
    static QTemporaryDir home(QDir::tempPath() + "/pelloquin-bench-XXXXXX");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const QString path = home.path() + '/' + name;
        QDir().mkpath(path);
        qputenv(name, path.toLocal8Bit());
    }
    const QString runtime = home.path() + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
}

// Smooth gradients with sensor-like noise: compresses like a photograph, the
// hard case for PNG.
inline QImage photoLikeImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const int noise = int(random.bounded(9)) - 4;
            const int r = qBound(0, int(128 + 100 * qSin(6 * u + 2 * v)) + noise, 255);
            const int g = qBound(0, int(120 + 90 * qCos(4 * v - 3 * u)) + noise, 255);
            const int b = qBound(0, int(110 + 80 * qSin(5 * (u + v))) + noise, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// Flat panels, text-like strokes and a gradient: what a capture of a desktop
// application usually holds.
inline QImage screenLikeImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 246, 246));
    QPainter painter(&image);
    painter.fillRect(0, 0, width, 48, QColor(40, 44, 52));
    painter.fillRect(0, 48, 260, height - 48, QColor(230, 232, 236));
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(90, 140, 220));
    gradient.setColorAt(1, QColor(200, 90, 140));
    painter.fillRect(width / 2, height / 3, width / 3, height / 3, gradient);
    painter.setPen(Qt::black);
    for (int y = 80; y < height - 20; y += 22)
        painter.drawText(290, y, QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(y));
    return image;
}

// The 1920x1080 page of 14 px English text that TextRecognitionBench reads:
// a title, then two columns of paragraphs.
inline QImage englishPage()
{
    const QStringList sentences = {
        QStringLiteral("The quarterly figures were reviewed by the finance team on Monday morning."),
        QStringLiteral("Revenue grew in every region except the north, where two stores closed."),
        QStringLiteral("Details and the full report are at https://example.com/reports/q3 for staff."),
        QStringLiteral("Questions about travel costs go to accounts@example.com before Friday."),
        QStringLiteral("The next review meeting is planned for 2026-01-15 in the main hall."),
    };
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    painter.setPen(QColor(30, 30, 30));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(28);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(60, 70, QStringLiteral("Quarterly review and planning notes"));
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPixelSize(14);
    painter.setFont(body);
    const int lineStep = 14 * 3 / 2 + 2;
    for (int column = 0; column < 2; ++column) {
        int y = 130;
        int line = 0;
        while (y < 1040) {
            painter.drawText(60 + column * 940, y, sentences[line % sentences.size()]);
            y += (++line % sentences.size() == 0) ? lineStep * 2 : lineStep;
        }
    }
    return image;
}

}  // namespace BenchSupport
