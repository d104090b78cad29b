#include "SureReadings.h"

#include "Platform/TesseractTextRecognizer.h"

#include "support/GeneratedPages.h"
#include "support/HeldOutPictures.h"
#include "support/RecognizedTexts.h"
#include "support/TesseractProgram.h"
#include "support/TestFonts.h"

#include <QPainter>

#include <algorithm>
#include <iostream>
#include <limits>

#include <gtest/gtest.h>

// Pages of documentation and chat as a browser shows them: prose on a light
// page with a dark block of code or of a terminal's output inside it. The
// engine alone reads almost nothing of such a block, so its lines come from
// the clean-up's reading; a line of code it read letter for letter and
// scored as grain was lost ("missing.append(item.name)").

namespace {

struct Style {
    const char* proseFamily;
    int proseSize;
    const char* codeFamily;
    int codeSize;
    QColor page, band, prose, block, code;
    int left;  // where the block's lines start
};

struct MixedPage {
    const char* name;
    Style style;
    QStringList prose, code;
};

// A page as the browser draws it: the prose on a white band across a light
// page, the block below it, full width, each line of it at `left`.
QImage draw(const MixedPage& page)
{
    const Style& s = page.style;
    const int proseStep = s.proseSize * 26 / 15, codeStep = s.codeSize * 24 / 14;
    const int bandHeight = 16 + proseStep * int(page.prose.size());
    const int blockTop = bandHeight + 20, blockHeight = 16 + codeStep * int(page.code.size());
    QImage image(760, blockTop + blockHeight + 20, QImage::Format_RGB32);
    image.fill(s.page);
    QPainter painter(&image);
    painter.fillRect(0, 0, image.width(), bandHeight, s.band);
    painter.setFont(TestFonts::named(QString::fromLatin1(s.proseFamily), s.proseSize));
    painter.setPen(s.prose);
    for (qsizetype i = 0; i < page.prose.size(); ++i)
        painter.drawText(12, 8 + s.proseSize + proseStep * int(i), page.prose[i]);
    painter.fillRect(0, blockTop, image.width(), blockHeight, s.block);
    painter.setFont(TestFonts::named(QString::fromLatin1(s.codeFamily), s.codeSize));
    painter.setPen(s.code);
    for (qsizetype i = 0; i < page.code.size(); ++i)
        painter.drawText(s.left, blockTop + 6 + s.codeSize + codeStep * int(i), page.code[i]);
    painter.end();
    return image;
}

}  // namespace

// Every line of the prose and of the block is read, once, whatever the
// block's font, size, colours and indent, and nothing the engine or the
// tesseract program read surely is lost.
TEST(TesseractTextRecognizerMixedPages, ReadsEveryLineOfADarkBlockInsideALightPage)
{
    const QStringList report = {QStringLiteral("The quarterly report lists every warehouse in the northern region"),
                                QStringLiteral("together with its stock levels, its manager and the date of the"),
                                QStringLiteral("last inspection, which must not be older than ninety days.")};
    const QStringList python = {QStringLiteral("for item in inventory.items():"),
                                QStringLiteral("    total = total + item.price * item.count"),
                                QStringLiteral("    if item.count == 0:"),
                                QStringLiteral("        missing.append(item.name)"),
                                QStringLiteral("print(\"total value\", round(total, 2))")};
    const QStringList terminal = {QStringLiteral("$ systemctl status nginx"),
                                  QStringLiteral("Active: active (running) since Tue 09:12:44 UTC"),
                                  QStringLiteral("Main PID: 4121 (nginx)"),
                                  QStringLiteral("Tasks: 3 (limit: 4915)"),
                                  QStringLiteral("$ tail -n 2 /var/log/nginx/error.log")};
    const QStringList script = {QStringLiteral("const rows = await db.query(sql, [userId]);"),
                                QStringLiteral("if (rows.length === 0) {"),
                                QStringLiteral("  throw new NotFoundError(userId);"),
                                QStringLiteral("console.log(\"found\", rows.length);"),
                                QStringLiteral("return rows.map((row) => row.email);")};
    const QStringList shell = {QStringLiteral("git clone https://example.org/kite.git"),
                               QStringLiteral("cd kite && ./configure --prefix=/usr"),
                               QStringLiteral("make -j4 && sudo make install"),
                               QStringLiteral("kite --version")};
    const QStringList install = {QStringLiteral("To build it yourself, fetch the sources and run:")};
    const QStringList chat = {QStringLiteral("Here is the loop I use to total the stock, in case it helps:"),
                              QStringLiteral("it skips nothing, and reports the items that ran out.")};
    const QColor oneDark(0x28, 0x2c, 0x34), oneDarkInk(0xab, 0xb2, 0xbf);
    const MixedPage pages[] = {
        {"a dark editor's block in DejaVu Sans Mono",
         {"DejaVu Sans", 15, "DejaVu Sans Mono", 14, QColor(0xf0, 0xf0, 0xf0), Qt::white, QColor(0x22, 0x22, 0x22),
          oneDark, oneDarkInk, 12},
         report, python},
        {"the same block indented, in Liberation Mono",
         {"DejaVu Sans", 15, "Liberation Mono", 14, QColor(0xf0, 0xf0, 0xf0), Qt::white, QColor(0x22, 0x22, 0x22),
          oneDark, oneDarkInk, 40},
         chat, python},
        {"a black terminal's green output",
         {"Liberation Sans", 14, "DejaVu Sans Mono", 13, QColor(0xfa, 0xfa, 0xfa), Qt::white, QColor(0x33, 0x33, 0x33),
          Qt::black, QColor(0x4e, 0xe0, 0x6a), 16},
         install, terminal},
        {"a solarized block in Nimbus Mono PS",
         {"DejaVu Sans", 16, "Nimbus Mono PS", 16, QColor(0xee, 0xe8, 0xd5), QColor(0xfd, 0xf6, 0xe3),
          QColor(0x58, 0x6e, 0x75), QColor(0x00, 0x2b, 0x36), QColor(0x93, 0xa1, 0xa1), 24},
         chat, script},
        {"a grey block of small commands",
         {"Liberation Sans", 13, "Liberation Mono", 13, QColor(0xf6, 0xf8, 0xfa), Qt::white, QColor(0x24, 0x29, 0x2f),
          QColor(0x1e, 0x1e, 0x1e), QColor(0xd4, 0xd4, 0xd4), 12},
         install, shell},
        {"a deep blue block of large text",
         {"DejaVu Sans", 17, "DejaVu Sans Mono", 17, QColor(0xf0, 0xf0, 0xf0), Qt::white, QColor(0x22, 0x22, 0x22),
          QColor(0x0d, 0x11, 0x17), QColor(0xc9, 0xd1, 0xd9), 20},
         report, shell},
    };
    ASSERT_TRUE(TesseractProgram::installed()) << "scripts/install-deps installs the tesseract program";
    TesseractTextRecognizer recognizer;
    for (const MixedPage& page : pages) {
        const QImage image = draw(page);
        const TextRecognitionResult result = recognizer.recognize(image);
        ASSERT_TRUE(result.succeeded()) << page.name << ": " << result.error.toStdString();
        const QStringList read = textsOf(result);
        // Nothing read surely there is lost, by the engine or by the
        // tesseract program.
        const QStringList lost =
            SureReadings::lost(HeldOutPictures::programLines(TesseractProgram::readsWordByWord(image)), read);
        EXPECT_TRUE(lost.isEmpty()) << page.name << " lost " << lost.join(u"; ").toStdString() << "\nread:\n"
                                    << read.join(u'\n').toStdString();
        for (const QString& drawn : page.prose + page.code) {
            // Read whole: a word misread at most (a letter in eight), not
            // a word lost, and only once.
            const QString compact = QString(drawn).remove(u' ');
            const int allowed = std::max(4, int(compact.size()) / 8);
            int best = int(compact.size()), found = 0;
            for (const QString& line : read) {
                const int off = GeneratedPages::lettersOff(drawn, line);
                best = std::min(best, off);
                found += off <= allowed ? 1 : 0;
            }
            EXPECT_LE(best, allowed) << page.name << ": \"" << drawn.toStdString() << "\" read as:\n"
                                     << read.join(u'\n').toStdString();
            EXPECT_LE(found, 1) << page.name << ": \"" << drawn.toStdString() << "\" read as:\n"
                                << read.join(u'\n').toStdString();
        }
    }
}

namespace {

// The seeds every run reads: the first ones, whatever they draw.
constexpr quint32 everyRunSeeds = 12;
// Those of them whose page the recognizer reads worse than its parts today:
// a panel or block beside the prose runs into the prose's lines. They are
// read all the same and what they lose is told; one that reads whole fails
// the test, to be taken off this list.
const QList<quint32> knownToLoseALine = {1, 8, 10};

// The seeds a run reads: every run's, and those PELLOQUIN_GENERATED_PAGES
// asks for besides: "N" for the N after them, "A-B" for A to B.
QList<quint32> seedsToRead()
{
    QList<quint32> seeds;
    for (quint32 seed = 1; seed <= everyRunSeeds; ++seed)
        seeds << seed;
    const QString asked = qEnvironmentVariable("PELLOQUIN_GENERATED_PAGES").trimmed();
    if (asked.isEmpty())
        return seeds;
    bool firstRead = false, lastRead = true;
    quint32 first = everyRunSeeds + 1, last = 0;
    if (asked.contains(u'-')) {
        first = asked.section(u'-', 0, 0).toUInt(&firstRead);
        last = asked.section(u'-', 1, 1).toUInt(&lastRead);
    } else {
        last = everyRunSeeds + asked.toUInt(&firstRead);
    }
    EXPECT_TRUE(firstRead && lastRead) << "PELLOQUIN_GENERATED_PAGES is a count (\"300\") or a range (\"13-400\"), not \""
                                       << asked.toStdString() << '"';
    for (quint32 seed = first; seed <= last; ++seed)
        if (!seeds.contains(seed))
            seeds << seed;
    return seeds;
}

bool hasLetterOrDigit(const QString& line)
{
    return std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The line of `lines` fewest letters off `line`, and how many.
std::pair<QString, int> nearest(const QStringList& lines, const QString& line)
{
    std::pair<QString, int> best{QString(), std::numeric_limits<int>::max()};
    for (const QString& candidate : lines)
        if (const int off = GeneratedPages::lettersOff(line, candidate); off < best.second)
            best = {candidate, off};
    return best;
}

}  // namespace

// A block on its own ground inside a page (a code editor's or terminal's
// block, a panel) reads inside the page as it reads captured alone, and so
// does the prose around it: on pages drawn from seeds (fonts, sizes from 11
// to 18 pixels, light and dark grounds, the block's place, width and inset,
// 1x and 2x), every line a part of the page gives read alone is a line of
// the page's reading, at most a letter apart, or one that reads what was
// drawn there at least as closely.
TEST(TesseractTextRecognizerMixedPages, ReadsEachPartOfAGeneratedPageAsItReadsAlone)
{
    TesseractTextRecognizer recognizer;
    const QList<quint32> seeds = seedsToRead();
    QStringList failing;
    for (const quint32 seed : seeds) {
        const GeneratedPages::Page page = GeneratedPages::page(seed);
        const TextRecognitionResult whole = recognizer.recognize(page.image);
        ASSERT_TRUE(whole.succeeded()) << "seed " << seed << ": " << whole.error.toStdString();
        const QStringList read = textsOf(whole);
        QStringList lost;
        for (const GeneratedPages::Part& part : page.parts) {
            const TextRecognitionResult alone = recognizer.recognize(page.image.copy(part.area));
            ASSERT_TRUE(alone.succeeded()) << "seed " << seed << ": " << alone.error.toStdString();
            for (const QString& line : textsOf(alone)) {
                if (!hasLetterOrDigit(line))
                    continue;
                const auto [inPage, off] = nearest(read, line);
                if (off <= 1)
                    continue;
                const auto [drawn, aloneOff] = nearest(part.lines, line);
                if (nearest(read, drawn).second <= aloneOff)
                    continue;
                lost << QStringLiteral("%1 line \"%2\" (closest in the page: \"%3\")").arg(part.kind, line, inPage);
            }
        }
        const bool known = knownToLoseALine.contains(seed);
        EXPECT_FALSE(known && lost.isEmpty()) << "seed " << seed << " now reads as its parts do: take it off the list";
        if (lost.isEmpty())
            continue;
        failing << QString::number(seed);
        const std::string told = "seed " + std::to_string(seed) + " (" + page.description.toStdString() + ") lost:\n  " +
                                 lost.join(QStringLiteral("\n  ")).toStdString() + "\nread:\n" +
                                 read.join(u'\n').toStdString();
        if (known)
            std::cerr << "known to lose a line: " << told << '\n';
        else
            ADD_FAILURE() << told;
    }
    std::cerr << seeds.size() << " generated pages read, " << failing.size() << " lost a line"
              << (failing.isEmpty() ? std::string() : ": seeds " + failing.join(QStringLiteral(", ")).toStdString())
              << '\n';
}
