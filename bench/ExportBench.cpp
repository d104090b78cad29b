// What saving a large capture costs. PNG is the default format, and its
// compression level trades time for size: each run encodes a 3840×2160
// photo-like capture (the hard case) at one writer quality or zlib level and
// reports the size beside the time, so the level of our writer
// (PngEncoder::defaultLevel) is chosen from figures. Qt's own writer is kept
// as the measure it is held against.
#include "BenchSupport.h"

#include "Export/ExportManager.h"
#include "Platform/PngEncoder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QImage& photo4k()
{
    static const QImage image = BenchSupport::photoLikeImage(3840, 2160);
    return image;
}

const QImage& screen4k()
{
    static const QImage image = BenchSupport::screenLikeImage(3840, 2160);
    return image;
}

// Qt's PNG writer: quality -1 is zlib's default level; otherwise roughly
// level = (100 - quality) * 9 / 91, and 90 or more stores without compression.
void BM_EncodePng(benchmark::State& state)
{
    const int quality = int(state.range(0));
    const QImage& image = state.range(1) ? photo4k() : screen4k();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(quality);
        writer.write(image);
        bytes = data.size();
    }
    state.SetLabel(QStringLiteral("%1, quality %2%3")
                       .arg(state.range(1) ? "photo-like" : "screen-like")
                       .arg(quality)
                       .arg(quality == 80 ? " (fastest levels)" : "")
                       .toStdString());
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_EncodePng)
    ->ArgsProduct({{-1, 0, 50, 70, 80, 85, 89, 90}, {1}})
    ->ArgsProduct({{-1, 80}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Our own writer: RGB for opaque pictures, rows deflated in strips on every
// processor. range(0): zlib level; range(1): threads (0 = one per processor).
void BM_EncodePngStrips(benchmark::State& state)
{
    const int level = int(state.range(0));
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto data = PngEncoder::encode(photo4k(), level, int(state.range(1)));
        bytes = data ? data->size() : 0;
    }
    state.SetLabel(QStringLiteral("photo-like, level %1, %2 threads%3")
                       .arg(level)
                       .arg(state.range(1) ? QString::number(state.range(1)) : QStringLiteral("all"))
                       .arg(level == PngEncoder::defaultLevel ? " (chosen)" : "")
                       .toStdString());
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_EncodePngStrips)
    ->ArgsProduct({{1, 2, 3, 4, 6}, {0}})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()  // the work of every thread, beside the wall-clock time
    ->UseRealTime();

void BM_EncodeFormat(benchmark::State& state)
{
    const auto format = ExportManager::Format(state.range(0));
    const char* names[] = {"PNG", "JPEG", "TIFF", "PDF"};
    qint64 bytes = 0;
    for (auto _ : state) {
        QString error;
        const auto data = format == ExportManager::Format::pdf ? ExportManager::pdfData(photo4k(), &error)
                                                                : ExportManager::imageData(photo4k(), format);
        bytes = data ? data->size() : 0;
    }
    state.SetLabel(names[state.range(0)]);
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_EncodeFormat)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

// What a user waits for when saving a pinned 3840×2160 capture with a pen
// stroke as PNG: flattening, encoding at the chosen level and the atomic write.
void BM_SavePng4k(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("capture.png"));
    ExportCapture capture{photo4k(), {}, 1.0, 1.0};
    capture.strokes << Stroke::line(ToolType::pen, {{0.1, 0.1}, {0.5, 0.6}, {0.9, 0.2}}, CodableColor(1, 0, 0, 1), 4, 1);
    bool saved = false;
    for (auto _ : state) {
        ExportManager::shared().exportToFile(capture, path, [&saved](bool ok) { saved = ok; });
        QCoreApplication::processEvents();  // the report the save posts
    }
    if (!saved)
        state.SkipWithError("the save failed");
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_SavePng4k)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// Burning a few pen, highlighter and blur strokes into the capture.
void BM_Flatten(benchmark::State& state)
{
    ExportCapture capture{photo4k(), {}, 2.0, 1.0};
    capture.strokes << Stroke::line(ToolType::pen, {{0.1, 0.1}, {0.3, 0.4}, {0.6, 0.2}, {0.9, 0.7}},
                                    CodableColor(1, 0, 0, 1), 4, 1)
                    << Stroke::line(ToolType::highlighter, {{0.1, 0.5}, {0.9, 0.5}}, CodableColor(1, 1, 0, 0.5), 20, 0.5)
                    << Stroke::line(ToolType::blur, {{0.4, 0.4}, {0.7, 0.8}}, CodableColor(0.5, 0.5, 0.5, 1), 10, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportManager::flattenOverlay(capture));
}
BENCHMARK(BM_Flatten)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    BenchSupport::isolateHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
