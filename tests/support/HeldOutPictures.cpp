/*
 * Reads a stored set of pictures and another program's readings of them from a folder of the
 * source tree. load() goes through the manifest row by row and ties each picture to its text files
 * by the stem of its name, passing the word table to programLines(). It stops at the first bad
 * row, so a broken set is reported instead of being quietly shortened. The tuning-page functions
 * read single files from the same kind of folder and report an absent one by an empty result or
 * -1.
 */
#include "support/HeldOutPictures.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace HeldOutPictures {

namespace {

// The manifest, its pictures' words and the program's readings are small;
// anything larger is no file of this set.
constexpr qint64 kTextLimit = 1 << 20;

// Leaves `text` untouched on failure, which the tuning-page readers rely on to return an empty
// result. The size is checked before anything is read.
bool readText(const QString& path, QString* text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kTextLimit)
        return false;
    *text = QString::fromUtf8(file.readAll());
    return true;
}

}  // namespace

QString folder()
{
    return TestEnvironment::sourceDir() + QStringLiteral("/tests/data/heldout");
}

QString secondFolder()
{
    return TestEnvironment::sourceDir() + QStringLiteral("/tests/data/heldout2");
}

QList<ProgramLine> programLines(const QString& tsv)
{
    // level, page, block, paragraph, line, word, left, top, width, height,
    // confidence, text; level 5 is a word.
    QList<ProgramLine> lines;
    QString lineKey;
    for (const QString& row : tsv.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = row.split(u'\t');
        bool confidenceOk = false;
        // value() gives an empty string where a row is too short, so this may stand before the
        // check of the field count. The conversion then fails and the row is skipped.
        const double confidence = fields.value(10).toDouble(&confidenceOk);
        if (fields.size() != 12 || fields[0] != QStringLiteral("5") || !confidenceOk)
            continue;
        const QString text = fields[11].trimmed();
        if (text.isEmpty())
            continue;
        // Page, block, paragraph and line together name a line, as the line number alone starts
        // again in each paragraph. Going from "1 2 1 3" to "1 2 2 1" opens a new line; words with
        // the same key join the last one.
        const QString key = QStringList(fields.mid(1, 4)).join(u' ');
        if (lines.isEmpty() || key != lineKey)
            lines.append(ProgramLine());
        lineKey = key;
        lines.last().append({text, confidence});
    }
    return lines;
}

QList<Picture> load(const QString& folder, QString* error)
{
    // `error` is written only when something fails, so the caller should pass it in empty and test
    // it afterwards.
    const QDir dir(folder);
    QList<Picture> pictures;
    QString manifest;
    if (!readText(dir.filePath(QStringLiteral("manifest.tsv")), &manifest)) {
        *error = QStringLiteral("cannot read %1").arg(dir.filePath(QStringLiteral("manifest.tsv")));
        return pictures;
    }
    const QStringList rows = manifest.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows[row].startsWith(u'#'))
            continue;
        const QStringList fields = rows[row].split(u'\t');
        bool scaleOk = false, rightOk = false, drawnOk = false;
        Picture picture;
        // With any other number of fields the three flags stay false, so the one check below
        // catches short rows, long rows and bad numbers alike.
        if (fields.size() == 6) {
            picture.name = fields[0];
            picture.ground = fields[1];
            picture.capture = fields[2];
            picture.scale = fields[3].toInt(&scaleOk);
            picture.program.right = fields[4].toInt(&rightOk);
            picture.program.drawn = fields[5].toInt(&drawnOk);
        }
        if (!scaleOk || !rightOk || !drawnOk || !picture.name.endsWith(QStringLiteral(".png"))) {
            *error = QStringLiteral("manifest.tsv line %1 is not picture, ground, capture, scale, words right, words "
                                    "shown: %2")
                         .arg(row + 1)
                         .arg(rows[row]);
            return pictures;
        }
        // The check above made sure of ".png", so four characters can go:
        // "gradient-blue-green-24.png" leads to "gradient-blue-green-24.txt" and to the .txt and
        // .tsv of that stem under tesseract.
        const QString stem = picture.name.chopped(4);
        picture.image = QImage(dir.filePath(picture.name));
        QString shown, words;
        // The picture is appended only after all of its files were read, so the list returned on
        // failure holds complete entries.
        if (picture.image.isNull() || !readText(dir.filePath(stem + QStringLiteral(".txt")), &shown)
            || !readText(dir.filePath(QStringLiteral("tesseract/%1.txt").arg(stem)), &picture.programReading)
            || !readText(dir.filePath(QStringLiteral("tesseract/%1.tsv").arg(stem)), &words)) {
            *error = QStringLiteral("%1: the picture, its words or the tesseract program's readings are missing")
                         .arg(picture.name);
            return pictures;
        }
        picture.programLines = programLines(words);
        picture.shown = shown.split(u'\n', Qt::SkipEmptyParts);
        pictures.append(picture);
    }
    // A manifest of comments alone counts as an error; otherwise a test looping over the pictures
    // would pass without checking one.
    if (pictures.isEmpty())
        *error = QStringLiteral("manifest.tsv lists no pictures");
    return pictures;
}

QString programReadingOfTuningPage(const QString& folder, const QString& name)
{
    QString text;
    // The result is not looked at: on failure `text` is still empty, which is the answer for a
    // reading that was not stored.
    readText(QDir(folder).filePath(QStringLiteral("tesseract/tuning-%1.txt").arg(name)), &text);
    return text;
}

QList<ProgramLine> programWordsOfTuningPage(const QString& folder, const QString& name)
{
    QString tsv;
    readText(QDir(folder).filePath(QStringLiteral("tesseract/tuning-%1.tsv").arg(name)), &tsv);
    // An absent file leaves `tsv` empty, which gives no lines.
    return programLines(tsv);
}

int wordsOfTuningPageWhenRead(const QString& folder, const QString& name)
{
    QString list;
    if (!readText(QDir(folder).filePath(QStringLiteral("tuning-pages.tsv")), &list))
        return -1;
    for (const QString& row : list.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = row.split(u'\t');
        bool ok = false;
        // Read through value(), so a short row is harmless here and is turned down by the size
        // check. The first row with the name and a valid number wins; the second column is not
        // used.
        const int words = fields.value(2).toInt(&ok);
        if (fields.size() == 3 && fields[0] == name && ok)
            return words;
    }
    return -1;
}

}  // namespace HeldOutPictures
