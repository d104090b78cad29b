#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// Mixed pages drawn from a seed, as documentation, chat and dashboards show
// them: prose on a light or dark page with one block of its own ground in
// it (a code editor's or terminal's block, or a panel of prose), at a place,
// inset, font, size and scale the seed chooses. The same seed draws the same
// page.
namespace GeneratedPages {

// A part of a page on one ground: the block, or the prose above, below or
// beside it. `area` holds the part's ground around its lines and nothing of
// the other parts, so a copy of it is the part captured alone.
struct Part {
    QString kind;  // "prose", "code", "terminal" or "panel"
    QRect area;
    QStringList lines;
};

struct Page {
    quint32 seed = 0;
    QImage image;
    QList<Part> parts;
    // Fonts, sizes, grounds, layout and scale, to tell a failing seed apart.
    QString description;
};

Page page(quint32 seed);

// How many letters are to be changed, added or dropped to make `read` into
// `drawn`, spaces left out: the engine puts a space now and then inside a
// run of code ("missing. append(item.name)"), which is no lost word.
int lettersOff(const QString& drawn, const QString& read);

}  // namespace GeneratedPages
