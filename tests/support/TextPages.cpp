/*
 * Draws test pages of text and counts how many drawn words a reading gives back. page() adds up
 * the band heights, makes the image, then for each band picks lines, cuts them to the width and
 * has paintBand() draw the ground before the text. One seeded random generator runs through the
 * bands in order, so adding, dropping or moving a draw changes the noise that follows. varied()
 * and accented() choose grounds and sizes by index arithmetic and call page(). The counting relies
 * on the lines kept in each band being the text as cut and painted.
 */
#include "support/TextPages.h"

#include "support/TestFonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TextPages {

namespace {

// Plain sentences of everyday words, as interface texts, mails and pages hold.
const QStringList sentences = {
    QStringLiteral("The quick brown fox jumps over the lazy dog"),
    QStringLiteral("Pack my box with five dozen liquor jugs"),
    QStringLiteral("Meeting moved to Thursday at the north office"),
    QStringLiteral("Your download will start in a few seconds"),
    QStringLiteral("Remember to water the plants before you leave"),
    QStringLiteral("All changes were saved to the shared folder"),
    QStringLiteral("Open the settings window to choose a theme"),
    QStringLiteral("The train to Berlin leaves from platform seven"),
    QStringLiteral("Please review the attached draft by Friday"),
    QStringLiteral("Fresh bread and coffee every morning from eight"),
    QStringLiteral("Three new messages are waiting in your inbox"),
    QStringLiteral("The library closes early on public holidays"),
    QStringLiteral("Press the green button to join the call"),
    QStringLiteral("Weather tomorrow will be sunny with light wind"),
    QStringLiteral("Back up your photos before the update"),
    QStringLiteral("Tickets for the summer concert are on sale"),
    QStringLiteral("Drag files here or click to browse"),
    QStringLiteral("The printer on the second floor is out of paper"),
    QStringLiteral("Hiking trails reopen after the spring storms"),
    QStringLiteral("Our team shipped the new search page today"),
    QStringLiteral("Lunch orders must reach the kitchen by noon"),
    QStringLiteral("Every student gets a locker and a map"),
    QStringLiteral("Battery low, connect your charger soon"),
    QStringLiteral("Slow cooking brings out the flavour of beans"),
    QStringLiteral("Sign in with your work account to continue"),
    QStringLiteral("The museum shows old maps of the harbour"),
    QStringLiteral("Traffic is heavy near the bridge this evening"),
    QStringLiteral("Keep your password private and change it often"),
    QStringLiteral("Volunteers planted forty trees along the river"),
    QStringLiteral("Share this document with anyone who has the link"),
};

// Everyday sentences of languages written in Latin letters with accents,
// two or three of each, none of them English.
const QStringList accentedSentences = {
    QStringLiteral("Die Bücher liegen auf dem großen Tisch"),              // German
    QStringLiteral("Bitte schließen Sie die Tür hinter sich"),
    QStringLiteral("Das Frühstück gibt es ab acht Uhr"),
    QStringLiteral("Le marché ouvre à sept heures du matin"),              // French
    QStringLiteral("Nous avons réservé une chambre près de la gare"),
    QStringLiteral("Il fait très beau cet été en Provence"),
    QStringLiteral("Mañana vamos a la playa con mi familia"),              // Spanish
    QStringLiteral("La reunión empezará después del almuerzo"),
    QStringLiteral("A informação está disponível na página inicial"),      // Portuguese
    QStringLiteral("As crianças brincam no jardim até às seis"),
    QStringLiteral("La città è più tranquilla di domenica"),               // Italian
    QStringLiteral("Perché non andiamo al mare quest'anno"),
    QStringLiteral("Spotkanie zaczyna się o ósmej rano"),                  // Polish
    QStringLiteral("Proszę zamknąć okno przed wyjściem"),
    QStringLiteral("Děkujeme za vaši objednávku a přejeme hezký den"),     // Czech
    QStringLiteral("Vlak do Brna přijede za deset minut"),
    QStringLiteral("Yarın sabah erkenden yola çıkacağız"),                 // Turkish
    QStringLiteral("Öğrenciler kütüphanede ders çalışıyor"),
    QStringLiteral("Vi ses på måndag efter lunchen"),                      // Swedish
    QStringLiteral("Köp färsk fisk på torget i morgon"),
    QStringLiteral("Vi bor i et lille hus ved søen"),                      // Danish
    QStringLiteral("Köszönöm szépen a segítséget"),                        // Hungarian
    QStringLiteral("Mulțumesc pentru răbdare și înțelegere"),              // Romanian
    QStringLiteral("Hôm nay trời đẹp và mát mẻ"),                          // Vietnamese
    QStringLiteral("Chúng tôi sẽ gặp nhau ở quán cà phê"),
};

// Used for button bands of English pages. With accented words, page() takes the accented sentences
// whatever the ground.
const QStringList buttonLabels = {
    QStringLiteral("Save changes"),   QStringLiteral("Continue to checkout"), QStringLiteral("Download report"),
    QStringLiteral("Join the meeting"), QStringLiteral("Create new account"),   QStringLiteral("Send message now"),
    QStringLiteral("Upload photos"),  QStringLiteral("Start free trial"),     QStringLiteral("View all results"),
};

// Both page(), which measures lines, and paintBand(), which draws them, take the font from here,
// so the widths agree. If the family is not installed, the running test fails but drawing goes on
// in the substitute; outside a test the program ends.
QFont fontOf(int pixelSize)
{
    return TestFonts::named(QStringLiteral("DejaVu Sans"), pixelSize);
}

// A colourful plasma, as demos and some wallpapers show.
QImage plasma(const QSize& size, QRandomGenerator& random)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Four waves added together, so v lies between -4 and 4 and the angle below between
            // -2π and 2π. That takes the colours through more than one cycle across the image.
            const double v = std::sin(x / 16.0) + std::sin(y / 9.0) + std::sin((x + y) / 21.0)
                + std::sin(std::hypot(x - 200.0, y - 40.0) / 11.0);
            const double a = v * std::numbers::pi / 2;
            // From -15 to 14, drawn once per pixel and added to all three channels, so the grain
            // changes brightness rather than hue. The clamps are needed because the waves alone
            // already reach from 8 to 248.
            const int grain = int(random.bounded(30)) - 15;
            line[x] = qRgb(std::clamp(int(128 + 120 * std::sin(a)) + grain, 0, 255),
                           std::clamp(int(128 + 120 * std::sin(a + 2.1)) + grain, 0, 255),
                           std::clamp(int(128 + 120 * std::sin(a + 4.2)) + grain, 0, 255));
        }
    }
    return image;
}

// Something like a photograph: broad soft patches of colour with a grain.
QImage photograph(const QSize& size, QRandomGenerator& random)
{
    // A patch of colour without a hard edge: at its centre it weighs 3, at `radius` from there
    // about 1.1, and it fades on beyond that.
    struct Blob {
        double x, y, radius;
        int r, g, b;
    };
    std::vector<Blob> blobs;
    // Values in braces are evaluated from left to right, so the draws always reach x, y, radius
    // and the colours in this order. As plain function arguments their order would be left to the
    // compiler, and the same seed could give different pictures.
    for (int i = 0; i < 7; ++i)
        blobs.push_back({random.bounded(double(size.width())), random.bounded(double(size.height())),
                         60 + random.bounded(160.0), int(random.bounded(256)), int(random.bounded(256)),
                         int(random.bounded(256))});
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // A grey-blue base of weight 1 shows where no patch reaches and keeps `total` from
            // being zero. At the centre of a lone patch with red 250, red becomes (90 + 3 * 250) /
            // 4 = 210.
            double r = 90, g = 110, b = 120, total = 1;
            for (const Blob& blob : blobs) {
                const double d = std::hypot(x - blob.x, y - blob.y) / blob.radius;
                const double w = std::exp(-d * d) * 3;
                r += blob.r * w;
                g += blob.g * w;
                b += blob.b * w;
                total += w;
            }
            const int grain = int(random.bounded(24)) - 12;
            line[x] = qRgb(std::clamp(int(r / total) + grain, 0, 255), std::clamp(int(g / total) + grain, 0, 255),
                           std::clamp(int(b / total) + grain, 0, 255));
        }
    }
    return image;
}

// Paints one band in two steps: the ground over the whole area, which also settles the ink, then
// the lines with whatever lies right behind each. The area must be as high as bandHeight() says
// for the lines to fit, and the painter keeps the font and pen set here.
void paintBand(QPainter& painter, const Band& band, QRandomGenerator& random)
{
    const QRect area = band.area;
    const QFont font = fontOf(band.pixelSize);
    const QFontMetrics metrics(font);
    // The distance between baselines, in whole pixels: at size 16 it is 272 / 10 + 4 = 31.
    // bandHeight() repeats this formula, so the two must change together.
    const int step = band.pixelSize * 17 / 10 + 4;
    // Leaves one pixelSize of space above the first line. drawText() takes the baseline, not the
    // top of the letters, hence the ascent.
    const int firstBaseline = area.top() + band.pixelSize + metrics.ascent();
    const auto baseline = [&](qsizetype i) { return firstBaseline + int(i) * step; };
    // Wide enough for a button's side padding, which is one pixelSize and so 28 at the largest
    // size varied() uses.
    const int left = area.left() + 28;
    // Behind the text, then the text's colour per line.
    QColor ink = QColor(28, 28, 30);
    // Stays empty except for coloured bands; empty means that every line takes `ink`.
    QList<QColor> inks;
    switch (band.ground) {
    case Ground::plain:
        painter.fillRect(area, QColor(248, 248, 246));
        break;
    case Ground::dark:
        painter.fillRect(area, QColor(32, 34, 40));
        ink = QColor(222, 224, 230);
        break;
    case Ground::coloured:
        painter.fillRect(area, QColor(252, 252, 252));
        inks = {QColor(20, 90, 200), QColor(196, 36, 40), QColor(20, 128, 70), QColor(140, 56, 170),
                QColor(212, 100, 0)};
        break;
    case Ground::gradient: {
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, QColor(40, 120, 205));
        gradient.setColorAt(1, QColor(60, 196, 168));
        painter.fillRect(area, gradient);
        ink = Qt::black;
        break;
    }
    case Ground::darkGradient: {
        QLinearGradient gradient(area.topLeft(), area.topRight());
        gradient.setColorAt(0, QColor(70, 34, 120));
        gradient.setColorAt(1, QColor(22, 72, 136));
        painter.fillRect(area, gradient);
        ink = Qt::white;
        break;
    }
    case Ground::plasmaCard: {
        painter.drawImage(area.topLeft(), plasma(area.size(), random));
        QPainterPath card;
        card.addRoundedRect(QRectF(area.adjusted(14, 8, -40, -8)), 12, 12);
        // Two thirds opaque, so a third of the plasma still shows through: each channel ends up
        // between about 137 and 222, light enough for black text but not even.
        painter.fillPath(card, QColor(205, 205, 205, 170));
        ink = Qt::black;
        break;
    }
    case Ground::noisyDark: {
        QImage ground(area.size(), QImage::Format_RGB32);
        // The grain comes in blocks of 2x2 pixels with one random draw each, of brightness 30 to
        // 85. The inner loops stop at the edge, so an odd width or height gets a cut block rather
        // than a write outside the image.
        for (int y = 0; y < ground.height(); y += 2)
            for (int x = 0; x < ground.width(); x += 2) {
                const int v = 30 + int(random.bounded(56));
                const QRgb grain = qRgb(v, v, v + 6);
                for (int dy = 0; dy < 2 && y + dy < ground.height(); ++dy)
                    for (int dx = 0; dx < 2 && x + dx < ground.width(); ++dx)
                        ground.setPixel(x + dx, y + dy, grain);
            }
        painter.drawImage(area.topLeft(), ground);
        ink = Qt::white;
        break;
    }
    case Ground::photoCard: {
        painter.drawImage(area.topLeft(), photograph(area.size(), random));
        QPainterPath card;
        card.addRoundedRect(QRectF(area.adjusted(14, 8, -60, -8)), 10, 10);
        // Darkens the photograph to about 45 percent, so no channel under the white text exceeds
        // about 115.
        painter.fillPath(card, QColor(0, 0, 0, 140));
        ink = Qt::white;
        break;
    }
    // White ink on a nearly white ground would be unreadable; the blue shapes that carry it are
    // painted line by line below, since their size depends on each text.
    case Ground::button:
        painter.fillRect(area, QColor(244, 245, 248));
        ink = Qt::white;
        break;
    case Ground::highlight:
        painter.fillRect(area, Qt::white);
        ink = Qt::black;
        break;
    }
    painter.setFont(font);
    for (qsizetype i = 0; i < band.lines.size(); ++i) {
        // The font metrics give the box relative to the start of the baseline, so moving it by the
        // same point that drawText() gets puts it around the drawn letters.
        const QRect box = metrics.boundingRect(band.lines[i]).translated(left, baseline(i));
        if (band.ground == Ground::button) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(box.adjusted(-band.pixelSize, -band.pixelSize / 3, band.pixelSize,
                                                     band.pixelSize / 3)),
                                 6, 6);
            painter.fillPath(shape, QColor(36, 108, 220));
        } else if (band.ground == Ground::highlight) {
            painter.fillRect(box.adjusted(-3, 0, 3, 0), QColor(255, 234, 80));
        }
        // Colours go by line number and start again after the fifth, so a band of two lines shows
        // blue and red only.
        painter.setPen(inks.isEmpty() ? ink : inks[i % inks.size()]);
        painter.drawText(left, baseline(i), band.lines[i]);
    }
}

// One pixelSize above the lines and one below, plus a step per line: size 16 with two lines gives
// 32 + 2 * 31 = 94. page() uses it both for the image height and for placing the bands.
int bandHeight(int pixelSize, int lines)
{
    return pixelSize * 2 + lines * (pixelSize * 17 / 10 + 4);
}

}  // namespace

// There is no default case, so a compiler can warn when a new ground has no name here. The empty
// string after the switch is for values outside the enumeration.
QString name(Ground ground)
{
    switch (ground) {
    case Ground::plain: return QStringLiteral("plain");
    case Ground::dark: return QStringLiteral("dark");
    case Ground::coloured: return QStringLiteral("coloured text");
    case Ground::gradient: return QStringLiteral("gradient");
    case Ground::darkGradient: return QStringLiteral("dark gradient");
    case Ground::plasmaCard: return QStringLiteral("card over plasma");
    case Ground::noisyDark: return QStringLiteral("noisy dark");
    case Ground::photoCard: return QStringLiteral("card over photo");
    case Ground::button: return QStringLiteral("buttons");
    case Ground::highlight: return QStringLiteral("highlight");
    }
    return {};
}

Page page(const QList<std::pair<Ground, int>>& bands, int linesPerBand, quint32 seed, int width, Words words)
{
    QRandomGenerator random(seed);
    Page result;
    int height = 0;
    // The image must have its full height before a painter opens on it, so the heights are added
    // up first. The second loop uses the same function, so the last band ends exactly at the
    // bottom edge.
    for (const auto& [ground, size] : bands)
        height += bandHeight(size, linesPerBand);
    result.image = QImage(width, height, QImage::Format_RGB32);
    result.image.fill(Qt::white);
    QPainter painter(&result.image);
    painter.setRenderHint(QPainter::Antialiasing);
    int top = 0;
    // Runs on across all bands, so neighbouring bands go on through the list instead of starting
    // again. Seed 1 starts at entry 7, and a page of ten lines uses 7 to 16; seed 2 starts at 14,
    // so the two pages share only a few sentences.
    quint32 next = seed * 7;
    for (const auto& [ground, size] : bands) {
        Band band{ground, QRect(0, top, width, bandHeight(size, linesPerBand)), size, {}};
        const QFontMetrics metrics(fontOf(size));
        for (int i = 0; i < linesPerBand; ++i) {
            const QStringList& pool = words == Words::accented ? accentedSentences
                : ground == Ground::button                     ? buttonLabels
                                                               : sentences;
            // The counter is unsigned, so a large seed wraps round and the remainder is still a
            // valid index. The pools differ in length: counter 15 is entry 15 of the 30 sentences
            // but entry 6 of the 9 button labels.
            QString line = pool[qsizetype(next++ % quint32(pool.size()))];
            // Long lines of large text are cut at a word to stay on the page.
            while (metrics.horizontalAdvance(line) > width - 90 && line.contains(u' '))
                line.truncate(line.lastIndexOf(u' '));
            // Stored after the cut, so words that were never painted do not count as missed.
            band.lines.append(line);
        }
        paintBand(painter, band, random);
        result.bands.append(band);
        top += band.area.height();
    }
    return result;
}

QList<Page> varied(int count)
{
    constexpr int sizes[] = {12, 14, 16, 18, 20, 24, 28};
    constexpr int groundCount = int(std::size(allGrounds));
    QList<Page> pages;
    for (int i = 0; i < count; ++i) {
        QList<std::pair<Ground, int>> bands;
        for (int k = 0; k < 5; ++k) {
            // Each page takes every other ground, so that a ground meets new
            // neighbours and a new size from page to page; every fourth page
            // the sizes move on.
            const int index = (2 * k + i) % groundCount;
            // Page 0 takes grounds 0, 2, 4, 6, 8 at 12, 24, 18, 14 and 28 pixels; page 1 takes the
            // odd grounds at the same sizes. Page 4 begins a new set of sizes with 18, 14, 28.
            // Steps of 5 through seven sizes never repeat one within a page.
            bands.append({allGrounds[index], sizes[(5 * k + 3 * (i / 4)) % int(std::size(sizes))]});
        }
        // The seed depends on the page's index alone, not on `count`, so asking for more pages
        // leaves the earlier ones unchanged.
        pages.append(page(bands, 2, quint32(i + 1)));
    }
    return pages;
}

// Walks the grounds as varied() does, but moves the sizes on with every page: page 0 starts at 12,
// 18, 28 pixels and page 1 at 16, 24, 14. With nine grounds, an odd number, the step of two also
// passes from even to odd indexes within a page.
QList<Page> accented(int count)
{
    constexpr int sizes[] = {12, 14, 16, 18, 20, 24, 28};
    constexpr Ground grounds[] = {Ground::plain,      Ground::dark,      Ground::coloured,
                                  Ground::gradient,   Ground::darkGradient, Ground::plasmaCard,
                                  Ground::noisyDark,  Ground::photoCard, Ground::highlight};
    constexpr int groundCount = int(std::size(grounds));
    QList<Page> pages;
    for (int i = 0; i < count; ++i) {
        QList<std::pair<Ground, int>> bands;
        for (int k = 0; k < 5; ++k)
            bands.append({grounds[(2 * k + i) % groundCount], sizes[(3 * k + 2 * i) % int(std::size(sizes))]});
        pages.append(page(bands, 2, quint32(i + 1), 760, Words::accented));
    }
    return pages;
}

// Looks at single UTF-16 units, so "São" counts, while a dash or curly quote does not, being no
// letter. A letter spelled as a plain one plus a combining mark does not count either, and an
// empty word gives false.
bool isAccented(const QString& word)
{
    return std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() > 0x7f && c.isLetter(); });
}

namespace {

// The words of a reading, split at white space, each with how often it was read.
QHash<QString, int> wordPool(const QString& read)
{
    // Words are kept exactly as read, with case and punctuation: "low," and "low" are separate
    // entries, and only the first matches the drawn "Battery low, connect your charger soon".
    QHash<QString, int> pool;
    for (const QString& word : read.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        ++pool[word];
    return pool;
}

// The words of `drawn` (split at spaces) found in `pool`, each taken from it
// as it is found, so that a word read once is counted once.
Tally takeWords(QHash<QString, int>& pool, const QStringList& drawn)
{
    Tally tally;
    for (const QString& line : drawn)
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
            ++tally.drawn;
            auto it = pool.find(word);
            // A used-up word stays in the pool with a count of 0, so finding it is not enough.
            // Drawn "the the cat" against read "the cat dog" gives 2 right of 3 drawn.
            if (it != pool.end() && it.value() > 0) {
                --it.value();
                ++tally.right;
            }
        }
    return tally;
}

}  // namespace

// The order of the words plays no part, and extra words in the reading do not lower the result.
Tally wordsFound(const QStringList& drawn, const QString& read)
{
    QHash<QString, int> pool = wordPool(read);
    return takeWords(pool, drawn);
}

QList<Tally> perBand(const Page& page, const QString& text)
{
    // One pool of the words read, shared by the bands in order, so that a
    // word read once counts for one band only.
    QHash<QString, int> pool = wordPool(text);
    QList<Tally> tallies;
    // Earlier bands are served first: if two bands hold "the" and it was read once, the upper one
    // gets it, wherever on the page it was read. The tallies come in the order of the bands.
    for (const Band& band : page.bands)
        tallies.append(takeWords(pool, band.lines));
    return tallies;
}

}  // namespace TextPages
