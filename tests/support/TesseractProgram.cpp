/*
 * Runs the installed tesseract on an image saved to a temporary folder and returns what it prints.
 * Both readings go through run() and differ only in the output form they ask for.
 */
#include "support/TesseractProgram.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace TesseractProgram {

bool installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty();
}

namespace {

// The program's output on `image`, in `form` ("stdout": text; "tsv": word by
// word with confidences).
QString run(const QImage& image, const QString& form)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty())
        return {};
    // Declared before the process and so destroyed after it: the PNG stays in place for as long as
    // the program may read it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.png"));
    if (!image.save(file))
        return {};
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    QStringList arguments = {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"),
                             QStringLiteral("--dpi"), QStringLiteral("96")};
    // Plain text is the program's default; another form is named by a config word after the
    // options.
    if (form != QStringLiteral("stdout"))
        arguments << form;
    process.start(program, arguments);
    // Also false when the program could not start.
    if (!process.waitForFinished(120000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

QString reads(const QImage& image)
{
    return run(image, QStringLiteral("stdout"));
}

QString readsWordByWord(const QImage& image)
{
    return run(image, QStringLiteral("tsv"));
}

}  // namespace TesseractProgram
