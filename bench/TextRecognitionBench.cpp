// Recognising the text of a full-HD picture of ordinary screen text, with our
// engine wrapper and, side by side, with the tesseract program on the same
// file. The program's figure includes starting it and loading the model, which
// our wrapper does once per run of Pelloquin.
#include "Platform/TesseractTextRecognizer.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QStringList paragraph = {
    QStringLiteral("The quarterly figures were reviewed by the finance team on Monday morning."),
    QStringLiteral("Revenue grew in every region except the north, where two stores closed."),
    QStringLiteral("Details and the full report are at https://example.com/reports/q3 for staff."),
    QStringLiteral("Questions about travel costs go to accounts@example.com before Friday."),
    QStringLiteral("The next review meeting is planned for 2026-01-15 in the main hall."),
};

// A screen full of text: a title, then two columns of paragraphs, at the
// size of ordinary interface text (`pixelSize`).
QImage screenOfText(int pixelSize)
{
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
    body.setPixelSize(pixelSize);
    painter.setFont(body);
    const int lineStep = pixelSize * 3 / 2 + 2;
    for (int column = 0; column < 2; ++column) {
        int y = 130;
        int line = 0;
        while (y < 1040) {
            painter.drawText(60 + column * 940, y, paragraph[line % paragraph.size()]);
            y += (++line % paragraph.size() == 0) ? lineStep * 2 : lineStep;
        }
    }
    return image;
}

void BM_Recognize_Pelloquin(benchmark::State& state)
{
    const QImage image = screenOfText(int(state.range(0)));
    TesseractTextRecognizer recognizer;
    recognizer.prepare();  // loaded once per run of the program
    qsizetype lines = 0;
    for (auto _ : state) {
        const TextRecognitionResult result = recognizer.recognize(image);
        lines = result.lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
    state.SetLabel(QStringLiteral("%1 px text").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_Recognize_Pelloquin)->Arg(14)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// range(0): text size; range(1): OpenMP threads for the program (0 = its default).
void BM_Recognize_TesseractProgram(benchmark::State& state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty()) {
        state.SkipWithError("tesseract program not installed");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    screenOfText(int(state.range(0))).save(file);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (state.range(1) > 0)
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QString::number(state.range(1)));
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"),
                                QStringLiteral("--dpi"), QStringLiteral("96")});
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
    state.SetLabel(QStringLiteral("%1 px text, OMP_THREAD_LIMIT %2")
                       .arg(state.range(0))
                       .arg(state.range(1) ? QString::number(state.range(1)) : QStringLiteral("unset"))
                       .toStdString());
}
BENCHMARK(BM_Recognize_TesseractProgram)
    ->Args({14, 0})
    ->Args({14, 1})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
