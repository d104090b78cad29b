#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// Pages of text as screens show it: bands of lines over the grounds that
// real windows, web pages and wallpapers put behind text, drawn the same for
// the same arguments, for measuring how many of the words a reader finds.
namespace TextPages {

enum class Ground {
    plain,         // dark text on a light window
    dark,          // light text on a dark theme
    coloured,      // coloured text (links, warnings) on a light window
    gradient,      // black text on a calm blue-green gradient
    darkGradient,  // white text on a deep violet-blue gradient
    plasmaCard,    // black text on a translucent grey card over a colourful plasma texture
    noisyDark,     // white text on a dark ground with a coarse grain
    photoCard,     // white text on a translucent dark card over a photograph
    button,        // white text on blue buttons on a light window
    highlight,     // black text on a yellow highlight band
};
inline constexpr Ground allGrounds[] = {Ground::plain,      Ground::dark,       Ground::coloured,  Ground::gradient,
                                        Ground::darkGradient, Ground::plasmaCard, Ground::noisyDark, Ground::photoCard,
                                        Ground::button,     Ground::highlight};
QString name(Ground ground);

// One band of a page: its ground, where it lies and the lines drawn on it.
struct Band {
    Ground ground = Ground::plain;
    QRect area;
    int pixelSize = 16;
    QStringList lines;
};

struct Page {
    QImage image;
    QList<Band> bands;
};

// What the lines of a page say.
enum class Words {
    english,   // everyday English sentences; labels on buttons
    accented,  // everyday sentences of languages written in Latin letters with accents
};

// A page `width` pixels wide of one band per ground given, from top to
// bottom, each with `linesPerBand` lines at the size given beside it
// (12 to 28 pixels). `seed` chooses the sentences and the grain.
Page page(const QList<std::pair<Ground, int>>& bands, int linesPerBand = 2, quint32 seed = 1, int width = 760,
          Words words = Words::english);

// Pages that between them hold every ground, at sizes from 12 to 28 pixels,
// five grounds to a page; `count` of them, the first ones the same whatever
// the count.
QList<Page> varied(int count);

// Pages of accented sentences (German, French, Spanish, Portuguese,
// Italian, Polish, Czech, Turkish, Swedish, Danish, Hungarian, Romanian,
// Vietnamese) over every ground but buttons, at 12 to 28 pixels, five
// grounds to a page.
QList<Page> accented(int count);
// Whether `word` has a letter beyond ASCII.
bool isAccented(const QString& word);

// Words found and drawn, per ground.
struct Tally {
    int right = 0;
    int drawn = 0;
    double recall() const { return drawn ? double(right) / drawn : 1.0; }
    Tally& operator+=(const Tally& other)
    {
        right += other.right;
        drawn += other.drawn;
        return *this;
    }
};

// Word recall, as the recognition tests and the bench count it for our
// reader and for the tesseract program alike: how many of `drawn`'s words
// (split at spaces) `read` holds (split at white space), each word read
// counted once, so at most as often as it was drawn.
Tally wordsFound(const QStringList& drawn, const QString& read);

// The words of each band of `page` that `text`, read from the whole page,
// holds: the bands take the words read in turn, so a word read once counts
// for one band only.
QList<Tally> perBand(const Page& page, const QString& text);

}  // namespace TextPages
