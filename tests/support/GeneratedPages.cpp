/*
 * Draws a whole page from one seeded generator and compares a reading with what was drawn. The
 * choices come first (scale, colours, fonts, spacing, layout), then text is broken to the widths
 * these leave, and the height of that text settles the page's height; only then is the image made
 * and painted. The helpers share the one generator by reference, so the number and order of draws
 * is part of the result: a draw added, dropped or moved gives existing seeds other pages. The part
 * areas are worked out beside the painting coordinates and have to change with them.
 */
#include "support/GeneratedPages.h"

#include "support/TestFonts.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

namespace GeneratedPages {

namespace {

// wrapped() picks sentences by index and splits them at single spaces. Adding or removing one
// changes the range of that draw, and with it the pages that seeds give.
const QStringList proseSentences = {
    QStringLiteral("The quarterly report lists every warehouse in the northern region."),
    QStringLiteral("Each entry gives the stock levels, the manager and the date of the last inspection."),
    QStringLiteral("Run the script below once, then restart the service and check its status."),
    QStringLiteral("If the build fails, the log usually names the missing package."),
    QStringLiteral("Here is the loop I use to total the stock, in case it helps."),
    QStringLiteral("It skips nothing and reports the items that ran out."),
    QStringLiteral("The backup drive is almost full, so old snapshots are removed first."),
    QStringLiteral("Meeting moved to Thursday at the north office, same time as before."),
    QStringLiteral("Please review the attached draft by Friday and leave your comments."),
    QStringLiteral("Our team shipped the new search page today after two weeks of testing."),
    QStringLiteral("Toasted bread with butter and honey is served until ten o'clock."),
    QStringLiteral("Delayed trains are shown in red with their new departure time."),
    QStringLiteral("To build it yourself, fetch the sources and run the commands shown."),
    QStringLiteral("Volunteers planted forty trees along the river last weekend."),
    QStringLiteral("The printer on the second floor is out of paper again."),
    QStringLiteral("Sign in with your work account to see the shared folders."),
    QStringLiteral("Weather tomorrow will be sunny with a light wind from the west."),
    QStringLiteral("Every student gets a locker, a map of the campus and a timetable."),
};

// Lines are used whole and in this order, so neighbours here mostly end up as neighbours in a
// block. The leading spaces are painted as indentation and count towards a line's width.
const QStringList codeLines = {
    QStringLiteral("for item in inventory.items():"),
    QStringLiteral("    total = total + item.price * item.count"),
    QStringLiteral("    if item.count == 0:"),
    QStringLiteral("        missing.append(item.name)"),
    QStringLiteral("print(\"total value\", round(total, 2))"),
    QStringLiteral("const rows = await db.query(sql, [userId]);"),
    QStringLiteral("if (rows.length === 0) {"),
    QStringLiteral("  throw new NotFoundError(userId);"),
    QStringLiteral("return rows.map((row) => row.email);"),
    QStringLiteral("def load_config(path):"),
    QStringLiteral("    with open(path) as handle:"),
    QStringLiteral("        return json.load(handle)"),
    QStringLiteral("int main(int argc, char **argv)"),
    QStringLiteral("    size_t count = strlen(argv[1]);"),
    QStringLiteral("let total: u64 = values.iter().sum();"),
    QStringLiteral("SELECT name, price FROM items WHERE count > 0;"),
};

const QStringList terminalLines = {
    QStringLiteral("$ systemctl status nginx"),
    QStringLiteral("Active: active (running) since Tue 09:12:44 UTC"),
    QStringLiteral("Main PID: 4121 (nginx)"),
    QStringLiteral("$ ls -l"),
    QStringLiteral("-rw-r--r-- 1 ana staff 4096 Oct 16 10:12 notes.txt"),
    QStringLiteral("drwxr-xr-x 2 ana staff 4096 Oct 16 09:58 run-tests"),
    QStringLiteral("git clone https://example.org/kite.git"),
    QStringLiteral("cd kite && ./configure --prefix=/usr"),
    QStringLiteral("make -j4 && sudo make install"),
    QStringLiteral("Oct 16 10:12:01 host sshd[1841]: Accepted publickey"),
    QStringLiteral("Oct 16 10:15:00 host cron[902]: job started"),
    QStringLiteral("$ df -h /home"),
    QStringLiteral("/dev/sda2  228G  201G  16G  93% /home"),
};

const char* const proseFamilies[] = {"DejaVu Sans",     "DejaVu Serif", "Liberation Sans",
                                     "Liberation Serif", "Nimbus Sans",  "Nimbus Roman"};
const char* const monoFamilies[] = {"DejaVu Sans Mono", "Liberation Mono", "Nimbus Mono PS"};

// bounded() leaves its upper limit out, hence the + 1: between(random, 1, 2) gives 1 or 2.
int between(QRandomGenerator& random, int low, int high)  // both included
{
    return int(random.bounded(low, high + 1));
}

// The array's length is deduced, so a family can be added to a table without a count to keep in
// step. The reference returned points into the table itself.
template<typename T, size_t N>
const T& oneOf(QRandomGenerator& random, const T (&items)[N])
{
    return items[random.bounded(int(N))];
}

QColor grey(int level)
{
    return QColor(level, level, level);
}

// A ground of `level` tinted a little blue, warm or not at all.
QColor tinted(QRandomGenerator& random, int level)
{
    // The shifts are held within 0..255, outside which QColor would be invalid: level 0xff in the
    // warm case gives 255, 255, 245 instead of a red of 261. One number is drawn whichever case
    // follows.
    switch (random.bounded(3)) {
    case 0:
        return grey(level);
    case 1:
        return QColor(std::max(0, level - 8), std::max(0, level - 3), std::min(255, level + 6));
    default:
        return QColor(std::min(255, level + 6), std::min(255, level + 2), std::max(0, level - 10));
    }
}

// The words of a few sentences broken into lines no wider than `width`.
QStringList wrapped(QRandomGenerator& random, const QFontMetrics& metrics, int width, int lineCount)
{
    // `line` is carried from one sentence into the next, so the text runs on as a paragraph does.
    // Exactly lineCount lines come back; the words left over when the last one is full are
    // dropped.
    QStringList lines;
    QString line;
    while (lines.size() < lineCount) {
        const QStringList words = proseSentences[random.bounded(int(proseSentences.size()))].split(u' ');
        for (const QString& word : words) {
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            // A word wider than `width` is still taken when the line is empty, and so stands on a
            // line of its own. Without that, an empty line would be put out before it.
            if (metrics.horizontalAdvance(longer) <= width || line.isEmpty()) {
                line = longer;
                continue;
            }
            lines << line;
            line = word;
            // Leaves the word loop at once, as the outer condition is looked at only between
            // sentences and a long sentence could add more lines than asked for.
            if (lines.size() == lineCount)
                break;
        }
    }
    return lines;
}

// `count` lines of `pool` in the order the pool gives them from a random
// start, each no wider than `width`.
QStringList linesOf(QRandomGenerator& random, const QStringList& pool, const QFontMetrics& metrics, int width,
                    int count)
{
    // Goes round the pool once at most, so no entry is taken twice: with 16 entries and start 15
    // the order is 15, 0, 1 and so on. Lines too wide are passed over, not cut, so fewer than
    // `count` may come back.
    QStringList lines;
    const int start = random.bounded(int(pool.size()));
    for (int i = 0; i < pool.size() && lines.size() < count; ++i) {
        const QString& line = pool[(start + i) % pool.size()];
        if (metrics.horizontalAdvance(line) <= width)
            lines << line;
    }
    return lines;
}

// One style for measuring and painting alike: heightOf() and paintLines() take the same font and
// step, which keeps painted text inside the height reserved for it.
struct Look {
    QFont font;
    int step = 0;  // from one baseline to the next
    QColor ground, ink;
};

// From the top of the first line to the foot of the last, with steps only between the lines:
// ascent 15, descent 4, step 24 and 3 lines give 19 + 48 = 67.
int heightOf(const Look& look, int lineCount)
{
    const QFontMetrics metrics(look.font);
    return metrics.ascent() + metrics.descent() + look.step * (lineCount - 1);
}

// Paints `lines` in `look` from `top`, the first line's ink starting at `left`.
void paintLines(QPainter& painter, const Look& look, const QStringList& lines, int left, int top)
{
    painter.setFont(look.font);
    painter.setPen(look.ink);
    // drawText() takes the baseline, so the ascent is added to make `top` the upper edge of the
    // first line. With top 20, ascent 15 and step 24 the baselines are 35, 59 and 83.
    const int ascent = QFontMetrics(look.font).ascent();
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(left, top + ascent + look.step * int(i), lines[i]);
}

// name() gives "#rrggbb"; the # is cut off because the description's format writes its own.
QString colourName(const QColor& colour)
{
    return colour.name().mid(1);
}

}  // namespace

Page page(quint32 seed)
{
    QRandomGenerator random(seed);
    // Lengths are drawn in logical pixels and multiplied by px(), so the same ranges serve both
    // scales: a width of 560 to 900 becomes 1120 to 1800 at 2x.
    const int scale = between(random, 1, 2);
    const auto px = [scale](int logical) { return logical * scale; };
    const bool darkPage = random.bounded(2) == 1;
    const int blockKind = random.bounded(3);  // code, terminal, panel
    const QString kind = blockKind == 0 ? QStringLiteral("code") : blockKind == 1 ? QStringLiteral("terminal")
                                                                                 : QStringLiteral("panel");
    // The drawn number is cast straight to this enum and later indexes layoutNames, so the order
    // here, the order there and the 3 in bounded() have to agree.
    enum Layout { fullWidth, indented, beside };
    const auto layout = Layout(random.bounded(3));

    // The page's prose.
    Look prose;
    const QString proseFamily = QLatin1String(oneOf(random, proseFamilies));
    const int proseSize = between(random, 11, 18);
    prose.font = TestFonts::named(proseFamily, px(proseSize));
    // Line spacing is 125 to 175 percent of the font size in whole pixels, multiplied before the
    // division: size 13 at 2x and 150 percent gives 26 * 150 / 100 = 39.
    prose.step = px(proseSize) * between(random, 125, 175) / 100;
    // The level is drawn before the tint, being an argument of tinted(). The ranges of ground and
    // ink lie far apart on both kinds of page, which keeps the text legible.
    prose.ground = darkPage ? tinted(random, between(random, 0x14, 0x2c)) : tinted(random, between(random, 0xee, 0xff));
    prose.ink = darkPage ? grey(between(random, 0xc4, 0xee)) : grey(between(random, 0x10, 0x44));

    // The block's text and ground: a code or terminal block is dark (on a
    // dark page a shade apart from it), a panel light or dark.
    Look block;
    const QString blockFamily = blockKind == 2 ? QLatin1String(oneOf(random, proseFamilies))
                                               : QLatin1String(oneOf(random, monoFamilies));
    const int blockSize = between(random, 11, 18);
    block.font = TestFonts::named(blockFamily, px(blockSize));
    block.step = px(blockSize) * between(random, 125, 175) / 100;
    bool lightBlock = false;
    // A panel on a dark page is light without a draw, as the || stops early; on a light page it is
    // light half the time. Code and terminal blocks stay dark.
    if (blockKind == 2)
        lightBlock = darkPage || random.bounded(2) == 1;
    if (lightBlock) {
        // On a light page the panel's levels end at 0xe6 while the page's begin at 0xee, so before
        // tinting the two grounds differ by at least 8.
        block.ground = darkPage ? tinted(random, between(random, 0xe4, 0xfa)) : tinted(random, between(random, 0xd8, 0xe6));
        block.ink = grey(between(random, 0x10, 0x3c));
    } else {
        int level = between(random, 0x00, 0x30);
        // A block too close to the dark page is moved to 16 from the page's brightest channel,
        // downwards from 0x20 on and upwards below that. A page value of 40 with level 45 gives
        // 24; a page value of 26 with level 20 gives 42.
        if (darkPage && std::abs(level - prose.ground.value()) < 14)
            level = prose.ground.value() >= 0x20 ? prose.ground.value() - 16 : prose.ground.value() + 16;
        block.ground = tinted(random, std::clamp(level, 0, 255));
        const QColor inks[] = {grey(between(random, 0xb0, 0xe8)), QColor(0x4e, 0xe0, 0x6a), QColor(0xe5, 0xc0, 0x7b),
                               QColor(0x9c, 0xdc, 0xfe)};
        // Code always gets the grey. A terminal or dark panel gets it half the time, and otherwise
        // 1 + bounded(3) picks one of the three coloured inks at index 1 to 3.
        block.ink = blockKind == 0 || random.bounded(2) == 0 ? inks[0] : inks[1 + random.bounded(3)];
    }

    const int width = px(between(random, 560, 900));
    const int margin = px(between(random, 8, 24));
    const int gap = px(between(random, 14, 32));  // between the prose and the block
    const int insetLeft = px(between(random, 6, 24)), insetTop = px(between(random, 6, 16)),
              insetBottom = px(between(random, 6, 16));
    const QFontMetrics proseMetrics(prose.font), blockMetrics(block.font);

    // Where the block goes, across the page.
    int blockLeft = 0, blockRight = width, proseLeft = margin, proseRight = width - margin;
    // The two sides are drawn apart, so the block is seldom centred; the prose keeps the full
    // width between the margins.
    if (layout == indented) {
        blockLeft = margin + px(between(random, 8, 60));
        blockRight = width - margin - px(between(random, 0, 60));
    } else if (layout == beside) {
        // The block takes 30 to 45 percent of the page and the prose what is left after the gap.
        // With width 700, margin 16, gap 20 and 40 percent, a block on the right spans 404 to 684
        // and the prose 16 to 384.
        const int blockWidth = width * between(random, 30, 45) / 100;
        if (random.bounded(2) == 0) {
            blockLeft = width - margin - blockWidth;
            blockRight = width - margin;
            proseRight = blockLeft - gap;
        } else {
            blockLeft = margin;
            blockRight = margin + blockWidth;
            proseLeft = blockRight + gap;
        }
    } else if (random.bounded(2) == 0) {
        // Half of the full-width blocks stop at the margins; the others keep the starting values
        // and touch both edges of the page.
        blockLeft = margin;
        blockRight = width - margin;
    }
    // The left inset is kept free on the right as well, so text broken to this width does not run
    // up to the block's edge.
    const int blockTextWidth = blockRight - blockLeft - 2 * insetLeft;
    const int blockLineCount = between(random, 2, 5);
    const QStringList blockLines =
        blockKind == 2 ? wrapped(random, blockMetrics, blockTextWidth, blockLineCount)
                       : linesOf(random, blockKind == 0 ? codeLines : terminalLines, blockMetrics, blockTextWidth,
                                 blockLineCount);
    // Measured from the lines that came back, not from blockLineCount, since linesOf() may return
    // fewer.
    const int blockHeight = insetTop + heightOf(block, int(blockLines.size())) + insetBottom;

    Page page;
    page.seed = seed;
    const int proseWidth = proseRight - proseLeft;
    int height = 0;
    QRect blockArea;
    QList<std::pair<QStringList, int>> proseRuns;  // lines and top
    if (layout == beside) {
        const int lineCount = between(random, 3, 8);
        const QStringList lines = wrapped(random, proseMetrics, proseWidth, lineCount);
        const int top = margin;
        const int proseHeight = heightOf(prose, lineCount);
        // The block starts up to 40 logical pixels below the prose's top, so the lines of the two
        // columns need not be level.
        const int blockTop = margin + px(between(random, 0, 40));
        blockArea = QRect(blockLeft, blockTop, blockRight - blockLeft, blockHeight);
        // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below
        // it. The taller column decides the page's height.
        height = std::max(top + proseHeight, blockArea.bottom() + 1) + margin;
        proseRuns.append({lines, top});
        // Cuts the page in the middle of the gap, on the side where the block lies. With the block
        // from 404 and a gap of 20 the split is 394, and the prose part covers columns 0 to 393
        // over the full height.
        const int split = blockLeft > proseLeft ? blockLeft - gap / 2 : blockRight + gap / 2;
        page.parts.append({QStringLiteral("prose"),
                           blockLeft > proseLeft ? QRect(0, 0, split, height) : QRect(split, 0, width - split, height),
                           lines});
    } else {
        const int aboveCount = between(random, 1, 4), belowCount = between(random, 0, 3);
        const QStringList above = wrapped(random, proseMetrics, proseWidth, aboveCount);
        // With margin 16, prose 67 high and gap 20 the block starts at 103, and the part above
        // ends half a gap earlier, at 93.
        const int blockTop = margin + heightOf(prose, aboveCount) + gap;
        blockArea = QRect(blockLeft, blockTop, blockRight - blockLeft, blockHeight);
        proseRuns.append({above, margin});
        page.parts.append({QStringLiteral("prose"), QRect(0, 0, width, blockTop - gap / 2), above});
        // Holds when the block closes the page; prose below it replaces this height.
        height = blockArea.bottom() + 1 + margin;
        if (belowCount > 0) {
            const QStringList below = wrapped(random, proseMetrics, proseWidth, belowCount);
            const int top = blockArea.bottom() + 1 + gap;
            proseRuns.append({below, top});
            const int split = blockArea.bottom() + 1 + gap / 2;
            // The height has to be final before the part is added, because the part's area reaches
            // down to the page's foot.
            height = top + heightOf(prose, belowCount) + margin;
            page.parts.append({QStringLiteral("prose"), QRect(0, split, width, height - split), below});
        }
    }
    // The block is added last in every layout, after one or two prose parts. Its area is exactly
    // the rectangle filled with its ground.
    page.parts.append({kind, blockArea, blockLines});

    // The image can be made only now that the height is known. A new QImage holds undefined
    // pixels, so the fill has to come before any painting.
    page.image = QImage(width, height, QImage::Format_RGB32);
    page.image.fill(prose.ground);
    QPainter painter(&page.image);
    for (const auto& [lines, top] : proseRuns)
        paintLines(painter, prose, lines, proseLeft, top);
    // The ground goes down before the block's lines, which it would otherwise cover.
    painter.fillRect(blockArea, block.ground);
    paintLines(painter, block, blockLines, blockLeft + insetLeft, blockArea.top() + insetTop);
    painter.end();

    // Indexed by `layout`, so it follows the order of the enum above.
    const char* const layoutNames[] = {"full width", "indented", "beside the prose"};
    // Each arg() call fills the lowest-numbered places still open, so the calls have to follow the
    // order of the numbers. Sizes and insets are given in logical pixels; dividing the insets by
    // the scale is exact, as px() multiplied them by it.
    page.description = QStringLiteral("%1x, %2 page #%3 of %4 %5 px (ink #%6), %7 block %8 on #%9 of %10 %11 px "
                                      "(ink #%12, inset %13/%14 px)")
                           .arg(scale)
                           .arg(darkPage ? QStringLiteral("dark") : QStringLiteral("light"), colourName(prose.ground),
                                proseFamily)
                           .arg(proseSize)
                           .arg(colourName(prose.ink), kind, QLatin1String(layoutNames[layout]),
                                colourName(block.ground), blockFamily)
                           .arg(blockSize)
                           .arg(colourName(block.ink))
                           .arg(insetLeft / scale)
                           .arg(insetTop / scale);
    return page;
}

// Edit distance, kept in a single row instead of a full table. Only plain spaces are left out;
// upper and lower case count as different letters. An empty `read` gives the number of letters in
// `drawn`.
int lettersOff(const QString& drawn, const QString& read)
{
    QString a = drawn, b = read;
    a.remove(u' ');
    b.remove(u' ');
    // row[j] is the cost of matching the letters of `a` handled so far with the first j letters of
    // `b`. With none handled yet, that is j.
    QList<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            // Before the write, row[j] belongs to the previous letter of `a` and row[j - 1] to
            // this one; `diagonal` saves the previous row's j - 1, already overwritten. For "cat"
            // and "cut" the row goes 0 1 2 3, then 1 0 1 2, 2 1 1 2 and 3 2 2 1, so the result is
            // 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace GeneratedPages
