#pragma once

#include "support/TextPages.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Pictures of text made apart from the recognizer and never used to tune it:
// pages a browser engine rendered from HTML and CSS (gradient headers, cards
// over plasma with a plain margin, blurred and photographic grounds,
// buttons, tables, dark mode, dialogs, small print, whole pages; 1x and 2x)
// and dark terminal and editor windows of real programs. Each comes with the
// words it shows and with what Debian's tesseract program (English model,
// default settings) read from the same file, so nothing but the files is
// needed to hold a reader against that program. tests/data/heldout/make
// rendered them once.
namespace HeldOutPictures {

// A word the tesseract program read, and how sure of it it was (0..100).
struct ProgramWord {
    QString text;
    double confidence = 0;
};
// A line of the program's word-by-word reading (its TSV output).
using ProgramLine = QList<ProgramWord>;

struct Picture {
    QString name;    // the file's name, e.g. "gradient-blue-green-24.png"
    QString ground;  // what is behind the text: "gradient", "plasma card", "terminal", ...
    QString capture; // "block": one block captured alone; "page": a whole window
    int scale = 1;   // the device scale it was rendered at
    QImage image;
    QStringList shown;          // the words it shows, line by line
    QString programReading;     // what the tesseract program read from it
    QList<ProgramLine> programLines;  // the same reading, word by word with confidences
    TextPages::Tally program;   // the program's words, as the manifest gives them
};

// The folder of the held-out set in this source tree.
QString folder();
// The folder of the second held-out set: windows of real programs.
QString secondFolder();

// Every picture the manifest in `folder` lists, in its order. An unreadable
// manifest or picture, or one without its words or the program's readings
// (tesseract/NAME.txt and NAME.tsv), leaves `error` saying which and gives
// what was read before it.
QList<Picture> load(const QString& folder, QString* error);

// The lines of the tesseract program's TSV output `tsv`, each with its
// words; none when it is no such output.
QList<ProgramLine> programLines(const QString& tsv);

// What the tesseract program read from the tuning page named `name`
// (e.g. "varied-03", "accented-11"), stored beside the held-out set; empty
// when it was not stored.
QString programReadingOfTuningPage(const QString& folder, const QString& name);

// The same reading word by word, with how sure the program was of each
// word; none when it was not stored.
QList<ProgramLine> programWordsOfTuningPage(const QString& folder, const QString& name);

// How many words the tuning page named `name` showed when the program read
// it (tuning-pages.tsv), to tell a stored reading of an older page; -1 when
// it is not listed.
int wordsOfTuningPageWhenRead(const QString& folder, const QString& name);

}  // namespace HeldOutPictures
