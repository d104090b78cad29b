#include "SureReadings.h"

#include "Platform/TesseractTextRecognizer.h"

#include "support/ConfinedProcessors.h"
#include "support/FixedFreeProcessors.h"
#include "support/HeldOutPictures.h"
#include "support/RecognizedTexts.h"
#include "support/RenderedText.h"
#include "support/TesseractProgram.h"
#include "support/TestFonts.h"
#include "support/TextPages.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>

#include <iostream>

#include <cmath>

#include <gtest/gtest.h>

// Captures of one block alone, as a user takes them, read beside the
// tesseract program, and the same text whatever the machine.

using RenderedText::render;
using RenderedText::renderOver;
using RenderedText::Texture;

namespace {

// A capture of one block alone, as a user takes it: its picture and the
// lines drawn on it.
struct Capture {
    const char* name;
    QImage image;
    QStringList lines;
};

// A colourful plasma; `scale` stretches its waves (a large scale gives the
// soft blur of a wallpaper seen behind a panel), `hues` chooses its colours.
QImage plasmaGround(const QSize& size, double scale, double hueFrom, double hueSpan)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double v = std::sin(x / (16.0 * scale)) + std::sin(y / (9.0 * scale))
                + std::sin((x + y) / (21.0 * scale)) + std::sin(std::hypot(x - 200.0, y - 40.0) / (11.0 * scale));
            const double hue = hueFrom + hueSpan * (v + 4) / 8;
            line[x] = QColor::fromHsvF(float(std::fmod(hue, 1.0)), 0.75f, 0.85f).rgb();
        }
    }
    return image;
}

// Two lines of 24 px black text on a linear gradient from `from` to `to`
// along `direction`, as header bands of web pages and dialogs have them.
Capture onGradient(const char* name, QColor from, QColor to, QPointF direction, const QStringList& lines)
{
    const QSize size(620, 110);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(QPointF(0, 0), QPointF(direction.x() * size.width(), direction.y() * size.height()));
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return {name, renderOver(image, {{lines[0], 24, 22, 44}, {lines[1], 24, 22, 86}}), lines};
}

// Three lines of 28 px black text on a translucent light card over a
// plasma, captured with a plain margin of `margin` around the plasma.
Capture cardWithMargin(const char* name, QColor margin)
{
    const QStringList lines = {QStringLiteral("Quick brown foxes jump over lazy dogs"),
                               QStringLiteral("the lazy dog near the river bank"),
                               QStringLiteral("Sunny mornings bring fresh bread")};
    QImage image(760, 230, QImage::Format_RGB32);
    image.fill(margin);
    QPainter painter(&image);
    const QRect plasmaArea(30, 24, 700, 182);
    painter.drawImage(plasmaArea.topLeft(), plasmaGround(plasmaArea.size(), 1, 0.0, 1.0));
    QPainterPath card;
    card.addRoundedRect(QRectF(plasmaArea.adjusted(14, 10, -30, -10)), 12, 12);
    painter.fillPath(card, QColor(225, 225, 225, 190));
    painter.end();
    return {name, renderOver(image, {{lines[0], 28, 56, 78}, {lines[1], 28, 56, 126}, {lines[2], 28, 56, 174}}),
            lines};
}

// A row of blue buttons with white titles on a light page.
// `top`: how far below the capture's top edge the buttons stand; `gap`:
// how far apart.
Capture buttons(int top = 14, int gap = 24, int pixelSize = 16)
{
    const QStringList titles = {QStringLiteral("Cancel"), QStringLiteral("Save changes"),
                                QStringLiteral("Open folder")};
    QImage image(560, top + 56, QImage::Format_RGB32);
    image.fill(QColor(246, 246, 248));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = TestFonts::named(QStringLiteral("DejaVu Sans"), pixelSize);
    painter.setFont(font);
    int left = 16;
    for (const QString& title : titles) {
        const int width = QFontMetrics(font).horizontalAdvance(title) + 44;
        const QRect button(left, top, width, 2 * pixelSize + 8);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(button), 6, 6);
        painter.fillPath(shape, QColor(37, 99, 235));
        painter.setPen(Qt::white);
        painter.drawText(button, Qt::AlignCenter, title);
        left += width + gap;
    }
    painter.end();
    return {"buttons", image, {titles.join(u' ')}};
}

}  // namespace

// Buttons captured with little of the page around them: a strip of page
// along the capture's edge and the narrow margins between the buttons are
// taken in with their blue when it is turned light, and are no part of
// their ground; weighed with it, the blue was not flat enough to come out
// white, and nothing of their titles was read.
TEST(TesseractTextRecognizer, ReadsTheWhiteTitlesOfButtonsCloseTogetherAtTheCapturesEdge)
{
    TesseractTextRecognizer recognizer;
    for (const int pixelSize : {14, 16}) {
        const Capture capture = buttons(6, 12, pixelSize);
        const TextRecognitionResult result = recognizer.recognize(capture.image);
        ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
        EXPECT_EQ(textsOf(result), capture.lines) << pixelSize << " px: " << textsOf(result).join(u'|').toStdString();
    }
}

namespace {

// A dark code block as editors show it: grey comments, keys in light blue
// and their values in yellow.
Capture darkCode()
{
    struct Part {
        QString text;
        QColor ink;
    };
    const QColor comment(120, 124, 130), key(156, 220, 254), value(230, 219, 116), plain(212, 212, 212);
    const QList<QList<Part>> rows = {
        {{QStringLiteral("# settings for the nightly export"), comment}},
        {{QStringLiteral("server:"), key}, {QStringLiteral("backup.example.org"), value}},
        {{QStringLiteral("retries:"), key}, {QStringLiteral("three"), value}},
        {{QStringLiteral("# keep old copies for a month"), comment}},
        {{QStringLiteral("folder:"), key}, {QStringLiteral("/var/lib/exports"), value}},
    };
    QImage image(520, 40 + 26 * int(rows.size()), QImage::Format_RGB32);
    image.fill(QColor(30, 30, 30));
    QPainter painter(&image);
    const QFont font = TestFonts::named(QStringLiteral("DejaVu Sans Mono"), 16);
    painter.setFont(font);
    QStringList lines;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        int x = 18;
        QStringList words;
        for (const Part& part : rows[r]) {
            painter.setPen(part.ink);
            painter.drawText(x, 36 + 26 * int(r), part.text);
            x += QFontMetrics(font).horizontalAdvance(part.text + u' ');
            words << part.text;
        }
        lines << words.join(u' ');
    }
    painter.end();
    return {"dark code", image, lines};
}

// A recipe's ingredients set with wide spaces between the letters, as a
// page's style sheet spaces them, below a heading set plainly.
Capture letterSpaced()
{
    const QStringList lines = {QStringLiteral("Sesame noodle salad"), QStringLiteral("2 tbsp toasted sesame seeds"),
                               QStringLiteral("1 cup toasted almonds, chopped")};
    QImage image(700, 150, QImage::Format_RGB32);
    image.fill(QColor(255, 252, 245));
    QPainter painter(&image);
    painter.setPen(QColor(60, 50, 40));
    QFont heading = TestFonts::named(QStringLiteral("DejaVu Sans"), 22);
    heading.setBold(true);
    painter.setFont(heading);
    painter.drawText(20, 40, lines[0]);
    QFont spaced = TestFonts::named(QStringLiteral("DejaVu Sans"), 13);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    painter.setFont(spaced);
    painter.drawText(20, 80, lines[1]);
    painter.drawText(20, 106, lines[2]);
    painter.end();
    return {"letters spaced wide", image, lines};
}

}  // namespace

// Captures of one block alone, as a user takes them from web pages, dialogs
// and editors: on none does the recognizer read fewer of the words than the
// tesseract program reads from the same pixels, or lose a word either read
// surely, and no line comes back twice (Select All and Copy would put it on the clipboard twice).
TEST(TesseractTextRecognizer, ReadsEveryCaptureAtLeastAsWellAsTheTesseractProgramAndNoLineTwice)
{
    const QStringList header = {QStringLiteral("Welcome back to your project dashboard"),
                                QStringLiteral("Three reports are waiting for review")};
    const QStringList other = {QStringLiteral("Order history and saved addresses"),
                               QStringLiteral("Delivery usually takes two working days")};
    QImage blurred = plasmaGround(QSize(620, 110), 6, 0.35, 0.25);
    const QList<Capture> captures = {
        onGradient("light blue to green", QColor(173, 216, 240), QColor(150, 225, 160), {1, 0}, header),
        onGradient("peach to lavender, down", QColor(255, 214, 180), QColor(200, 184, 255), {0, 1}, other),
        onGradient("sand to sky, across", QColor(250, 236, 190), QColor(120, 190, 250), {1, 1}, header),
        onGradient("mint to teal", QColor(200, 245, 225), QColor(70, 170, 160), {1, 0}, other),
        onGradient("sky to grass", QColor(110, 190, 250), QColor(60, 190, 90), {1, 0}, header),
        onGradient("rose to violet, down", QColor(250, 170, 190), QColor(120, 100, 220), {0, 1}, other),
        cardWithMargin("card over plasma, grey margin", QColor(236, 236, 236)),
        cardWithMargin("card over plasma, white margin", Qt::white),
        {"black on a blurred plasma", renderOver(blurred, {{header[0], 24, 22, 44}, {header[1], 24, 22, 86}}), header},
        buttons(),
        darkCode(),
        letterSpaced(),
    };
    ASSERT_TRUE(TesseractProgram::installed())
        << "scripts/install-deps installs the tesseract program";
    TesseractTextRecognizer recognizer;
    for (const Capture& capture : captures) {
        const TextRecognitionResult result = recognizer.recognize(capture.image);
        ASSERT_TRUE(result.succeeded()) << capture.name << ": " << result.error.toStdString();
        const QString theirs = TesseractProgram::reads(capture.image);
        const QStringList read = textsOf(result);
        // Nothing read surely there is lost, by the engine or by the program.
        const QStringList lost =
            SureReadings::lost(HeldOutPictures::programLines(TesseractProgram::readsWordByWord(capture.image)), read);
        EXPECT_TRUE(lost.isEmpty()) << capture.name << " lost " << lost.join(u"; ").toStdString() << "\nread:\n"
                                    << read.join(u'\n').toStdString();
        const TextPages::Tally ours = TextPages::wordsFound(capture.lines, read.join(u'\n'));
        const TextPages::Tally program = TextPages::wordsFound(capture.lines, theirs);
        std::cout << capture.name << ": " << ours.right << " of " << ours.drawn << " words (tesseract program "
                  << program.right << ")\n";
        EXPECT_GE(ours.right, program.right) << capture.name << ": " << read.join(u'|').toStdString() << " against "
                                             << theirs.simplified().toStdString();
        // No line twice: no two lines stand over each other, and no drawn
        // line is found whole in two of them.
        for (qsizetype i = 0; i < result.lines.size(); ++i)
            for (qsizetype j = i + 1; j < result.lines.size(); ++j) {
                const QRectF a = result.lines[i].boundingBox, b = result.lines[j].boundingBox;
                const QRectF common = a.intersected(b);
                const double smaller = std::min(a.width() * a.height(), b.width() * b.height());
                EXPECT_LT(common.width() * common.height(), smaller / 2)
                    << capture.name << ": \"" << read[i].toStdString() << "\" over \"" << read[j].toStdString() << "\"";
            }
        for (const QString& line : capture.lines) {
            qsizetype found = 0;
            for (const QString& text : read)
                found += TextPages::wordsFound({line}, text).right * 2 > line.split(u' ').size() ? 1 : 0;
            EXPECT_LE(found, 1) << capture.name << ": \"" << line.toStdString() << "\" read "
                                << read.join(u'|').toStdString();
        }
    }
}

// A list of orders, each with its state in a rounded badge between its
// number and its date, as a shop's or a dashboard's page shows them: each
// row is read as one line, its badge's word whole and in its place, and
// nothing of the badge's edge ("(Delayed )", "B12 | Delayed"). Badges of
// light and dark grounds, on light and dark pages, at 1x and 2x.
TEST(TesseractTextRecognizer, ReadsEachRowOfAListWithItsBadgeAsOneLine)
{
    const QStringList numbers = {QStringLiteral("Order 4411"), QStringLiteral("Order 4412"), QStringLiteral("Order 4413")};
    const QStringList states = {QStringLiteral("Shipped"), QStringLiteral("Delayed"), QStringLiteral("Cancelled")};
    const QStringList dates = {QStringLiteral("12 Dec"), QStringLiteral("13 Dec"), QStringLiteral("14 Dec")};
    const struct {
        const char* name;
        QColor page, badge, badgeInk, ink;
        int pixelSize;
    } looks[] = {
        {"grey badges", Qt::white, QColor(229, 231, 235), QColor(55, 65, 81), QColor(17, 24, 39), 13},
        {"dark badges", QColor(248, 249, 250), QColor(52, 58, 64), Qt::white, QColor(17, 24, 39), 13},
        {"orange badges", Qt::white, QColor(253, 126, 20), Qt::white, QColor(17, 24, 39), 12},
        {"yellow badges on a dark page", QColor(33, 37, 41), QColor(255, 193, 7), QColor(33, 37, 41),
         QColor(222, 226, 230), 13},
    };
    TesseractTextRecognizer recognizer;
    for (const auto& look : looks)
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(look.name);
            SCOPED_TRACE(scale);
            QImage image(640 * scale, 130 * scale, QImage::Format_RGB32);
            image.fill(look.page);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const QFont text = TestFonts::named(QStringLiteral("DejaVu Sans"), look.pixelSize * scale);
            const QFont badge = TestFonts::named(QStringLiteral("DejaVu Sans"), (look.pixelSize - 1) * scale);
            QStringList rows;
            for (qsizetype r = 0; r < states.size(); ++r) {
                const int baseline = (36 + 36 * int(r)) * scale;
                painter.setFont(text);
                painter.setPen(look.ink);
                painter.drawText(16 * scale, baseline, numbers[r]);
                painter.drawText(420 * scale, baseline, dates[r]);
                painter.setFont(badge);
                const QRectF box(200 * scale, baseline - (look.pixelSize + 4) * scale,
                                 QFontMetrics(badge).horizontalAdvance(states[r]) + 16 * scale,
                                 (look.pixelSize + 10) * scale);
                QPainterPath outline;
                outline.addRoundedRect(box, 10 * scale, 10 * scale);
                painter.fillPath(outline, look.badge);
                painter.setPen(look.badgeInk);
                painter.drawText(box, Qt::AlignCenter, states[r]);
                rows << QStringList{numbers[r], states[r], dates[r]}.join(u' ');
            }
            painter.end();
            const TextRecognitionResult result = recognizer.recognize(image);
            ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
            EXPECT_EQ(textsOf(result), rows) << textsOf(result).join(u'|').toStdString();
        }
}

// Rows of tables as programs draw them on dark and light grounds: each row
// is read as one line holding every field, its leading digits and marks
// too where the text starts a few pixels from a dark edge (a column's
// rule, the window's border): a file manager's dates ("10/16/25"), a
// terminal's `ls -l` modes ("-rw-r--r--"), a process table's numbers.
TEST(TesseractTextRecognizer, ReadsEachRowOfATableAsOneLineWithItsNumbersAndMarks)
{
    const QStringList files = {QStringLiteral("budget.ods 10/16/25 36.9 kB"), QStringLiteral("notes.txt 10/16/25 530 bytes"),
                               QStringLiteral("run-tests 10/12/25 861 bytes"), QStringLiteral("photos 09/30/25 4 items")};
    const QStringList listing = {QStringLiteral("-rw-r--r-- 1 kim kim 2114 Oct 16 14:02 CHANGELOG.md"),
                                 QStringLiteral("-rwxr-xr-x 1 kim kim 861 Oct 16 09:47 run-tests"),
                                 QStringLiteral("-rw-r--r-- 1 kim kim 530 Oct 12 21:04 notes.txt"),
                                 QStringLiteral("drwxr-xr-x 2 kim kim 4096 Nov 2 18:30 assets")};
    const QStringList processes = {QStringLiteral("PID USER PR NI VIRT RES SHR S %CPU %MEM TIME+ COMMAND"),
                                   QStringLiteral("1841 root 20 0 14388 6412 5120 S 0.3 0.1 0:01.25 sshd"),
                                   QStringLiteral("902 root 20 0 8240 2816 2560 S 0.0 0.0 0:00.12 cron"),
                                   QStringLiteral("2210 kim 20 0 412896 98304 61440 R 12.5 2.4 3:41.07 firefox")};
    const struct {
        const char* name;
        const QStringList* rows;
        const char* family;
        int size, scale;
        QColor ground, ink, edge;
        int inset;  // from the dark edge to the text, in pixels at 1x
    } looks[] = {
        {"dark file manager at 2x", &files, "DejaVu Sans", 13, 2, QColor(45, 45, 45), QColor(230, 230, 230),
         QColor(20, 20, 20), 3},
        {"dark file manager", &files, "Liberation Sans", 13, 1, QColor(45, 45, 45), QColor(230, 230, 230),
         QColor(20, 20, 20), 3},
        {"dark terminal", &listing, "DejaVu Sans Mono", 15, 1, QColor(30, 30, 30), QColor(220, 220, 220),
         QColor(10, 10, 10), 2},
        {"dark terminal at 2x", &listing, "Liberation Mono", 14, 2, QColor(30, 30, 30), QColor(220, 220, 220),
         QColor(10, 10, 10), 2},
        {"process table", &processes, "DejaVu Sans Mono", 13, 1, QColor(253, 246, 227), QColor(40, 40, 40),
         QColor(40, 40, 40), 4},
        {"dark process table", &processes, "Nimbus Mono PS", 14, 1, QColor(40, 42, 54), QColor(248, 248, 242),
         QColor(15, 15, 20), 4},
        {"process table on black", &processes, "Liberation Mono", 14, 1, Qt::black, QColor(200, 200, 200),
         QColor(60, 60, 60), 4},
        {"dark process table at 2x", &processes, "Liberation Mono", 14, 2, QColor(40, 42, 54), QColor(248, 248, 242),
         QColor(15, 15, 20), 4},
    };
    TesseractTextRecognizer recognizer;
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        const int scale = look.scale;
        const QFont font = TestFonts::named(QString::fromLatin1(look.family), look.size * scale);
        const QFontMetrics metrics(font);
        // The fields of each row in columns, as the program lays them out.
        QList<int> widths;
        for (const QString& row : *look.rows) {
            const QStringList fields = row.split(u' ');
            for (qsizetype f = 0; f < fields.size(); ++f) {
                if (widths.size() <= f)
                    widths.append(0);
                widths[f] = std::max(widths[f], metrics.horizontalAdvance(fields[f]));
            }
        }
        const int gap = metrics.horizontalAdvance(QStringLiteral("  "));
        int width = 2 * look.inset * scale + 8 * scale;
        for (const int w : std::as_const(widths))
            width += w + gap;
        const int step = (look.size + 9) * scale;
        QImage image(width, step * int(look.rows->size()) + 12 * scale, QImage::Format_RGB32);
        image.fill(look.ground);
        QPainter painter(&image);
        // The dark edge: the window's border down its left side.
        painter.fillRect(0, 0, 2 * scale, image.height(), look.edge);
        painter.setFont(font);
        painter.setPen(look.ink);
        for (qsizetype r = 0; r < look.rows->size(); ++r) {
            int x = (2 + look.inset) * scale;
            const QStringList fields = (*look.rows)[r].split(u' ');
            for (qsizetype f = 0; f < fields.size(); ++f) {
                painter.drawText(x, 6 * scale + step * int(r) + metrics.ascent(), fields[f]);
                x += widths[f] + gap;
            }
        }
        painter.end();

        const TextRecognitionResult result = recognizer.recognize(image);
        ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
        const QStringList read = textsOf(result);
        for (const QString& row : *look.rows) {
            int best = 0;
            for (const QString& line : read)
                best = std::max(best, TextPages::wordsFound({row}, line).right);
            // Every field on one line; one at most misread (a lone "0" read
            // as a mark, as the engine reads it alone too).
            EXPECT_GE(best, int(row.split(u' ').size()) - 1) << "\"" << row.toStdString() << "\" read as:\n"
                                                            << read.join(u'\n').toStdString();
        }
    }
}

// The same pixels give the same text on every machine: no cut and no choice
// depends on how many processors the process may use. A page of many lines
// was read in strips whose cuts followed the number of processors, and one
// word in a thousand came out otherwise on one than on three.
TEST(TesseractTextRecognizer, ReadsTheSameTextWithOneTwoOrEightProcessors)
{
    // A page of every ground, and dark terminals, which the clean-up reads
    // in strips of rows.
    QList<QImage> pictures = {TextPages::varied(1).front().image};
    QImage terminal(720, 24 + 17 * 40, QImage::Format_RGB32);
    terminal.fill(QColor(46, 52, 54));
    QPainter painter(&terminal);
    const QFont font = TestFonts::named(QStringLiteral("DejaVu Sans Mono"), 14);
    painter.setFont(font);
    painter.setPen(QColor(238, 238, 236));
    for (int r = 0; r < 40; ++r)
        painter.drawText(8, 20 + 17 * r,
                         QStringLiteral("-rw-r--r-- 1 kim staff %1 Dec %2 09:%3 report-%4.txt")
                             .arg(137 * (r + 3) % 9000, 5)
                             .arg(r % 28 + 1, 2)
                             .arg(r % 60, 2, 10, QChar(u'0'))
                             .arg(r));
    painter.end();
    pictures << terminal;
    // A terminal on black whose rows are in colours of different
    // brightness: its text depends on where its strips are cut (strips cut
    // by the number of processors read it otherwise on eight than on one).
    QImage coloured(720, 24 + 17 * 30, QImage::Format_RGB32);
    coloured.fill(Qt::black);
    painter.begin(&coloured);
    painter.setFont(font);
    const QColor colours[] = {QColor(238, 238, 236), QColor(52, 101, 164), QColor(78, 154, 6),
                              QColor(117, 80, 123),  QColor(196, 160, 0),  QColor(85, 87, 83)};
    for (int r = 0; r < 30; ++r) {
        painter.setPen(colours[(r * 7 + 1) % 6]);
        painter.drawText(8, 20 + 17 * r,
                         QStringLiteral("%1 kim staff %2 Dec %3 build-%4.log done in %5 ms")
                             .arg(r % 3 ? QStringLiteral("-rw-r--r--") : QStringLiteral("drwxr-xr-x"))
                             .arg(311 * (r + 5) % 9000, 5)
                             .arg(r % 28 + 1, 2)
                             .arg(r * 13 % 97)
                             .arg(r * 37 % 500));
    }
    painter.end();
    pictures << coloured;

    // Every processor it may use free, whatever else the machine runs: it
    // reads on one, two and eight threads.
    FixedFreeProcessors allFree;
    TesseractTextRecognizer::Settings settings;
    settings.processors = &allFree;
    TesseractTextRecognizer recognizer(settings);
    for (qsizetype p = 0; p < pictures.size(); ++p) {
        QString first;
        for (const int processors : {1, 2, 8}) {
            ConfinedProcessors confined(processors);
            ASSERT_TRUE(confined.confined());
            const TextRecognitionResult result = recognizer.recognize(pictures[p]);
            ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
            const QString read = textsOf(result).join(u'\n');
            if (processors == 1)
                first = read;
            else
                EXPECT_EQ(read.toStdString(), first.toStdString()) << "picture " << p << " on " << processors
                                                                   << " processors";
        }
    }
}
