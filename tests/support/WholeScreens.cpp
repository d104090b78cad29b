/*
 * Paints four kinds of made-up desktop screens and keeps, beside the pixels, the text that was
 * painted. Each public function starts from blank(), places things at fixed positions and adds its
 * lines to Screen::drawn in painting order, through put() or, where one line is painted in several
 * pieces, by hand. The texts come from the constant lists and are repeated as often as the height
 * needs. The only random source has a fixed seed, so the same arguments and fonts give the same
 * screen again.
 */
#include "support/WholeScreens.h"

#include "support/TestFonts.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

namespace WholeScreens {

namespace {

// textPage() leaves a wider gap after each pass through this list and takes its length from the
// list itself, so sentences can be added or removed here without changing the drawing code.
const QStringList paragraph = {
    QStringLiteral("The quarterly figures were reviewed by the finance team on Monday morning."),
    QStringLiteral("Revenue grew in every region except the north, where two stores closed."),
    QStringLiteral("Details and the full report are at https://example.com/reports/q3 for staff."),
    QStringLiteral("Questions about travel costs go to accounts@example.com before Friday."),
    QStringLiteral("The next review meeting is planned for 2026-01-15 in the main hall."),
};

// The same in languages written in Latin letters with accents.
const QStringList accentedParagraph = {
    QStringLiteral("Die Quartalszahlen wurden am Montag früh vom Finanzteam geprüft."),
    QStringLiteral("Le chiffre d'affaires a progressé partout sauf au nord, où deux magasins ont fermé."),
    QStringLiteral("Los detalles y el informe completo están en la página del equipo desde el miércoles."),
    QStringLiteral("Pytania o koszty podróży proszę kierować do księgowości przed piątkiem."),
    QStringLiteral("Příští schůzka je naplánována na středu v hlavním sále v půl deváté."),
};

// The drawing functions use fixed offsets that fit this size, such as the second text column at
// 1000 and the sidebar at 1360, so another size here needs those numbers changed too.
constexpr int screenWidth = 1920, screenHeight = 1080;

// A screen of one colour, nothing drawn on it yet.
Screen blank(const QColor& ground)
{
    // A new QImage holds uninitialised pixels; without the fill, whatever is not painted over
    // later would differ between runs.
    Screen screen;
    screen.image = QImage(screenWidth, screenHeight, QImage::Format_RGB32);
    screen.image.fill(ground);
    return screen;
}

// Draws `text` at (`x`, `baseline`) and notes it as drawn.
void put(QPainter& painter, Screen& screen, int x, int baseline, const QString& text)
{
    painter.drawText(x, baseline, text);
    screen.drawn << text;
}

// The code that picks from these lists writes their lengths as plain numbers, 20 here, 8 for
// folderNames and 12 for months, so adding or removing an entry means changing those too. No name
// has more than one dot, which terminalListing() counts on.
const char* const fileNames[] = {"README.md",   "CMakeLists.txt", "notes.txt",    "run-tests",   "build.sh",
                                 "config.yaml", "main.cpp",       "Makefile",     "LICENSE",     "index.html",
                                 "photo.jpg",   "report.pdf",     "data.csv",     "setup.py",    "server.log",
                                 "backup.tar",  "todo.org",       "styles.css",   "app.js",      "schema.sql"};
const char* const folderNames[] = {"src", "docs", "tests", "scripts", "assets", "build", "vendor", "tools"};
const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const QStringList codeLines = {
    QStringLiteral("#include \"inventory.h\""),
    QStringLiteral(""),
    QStringLiteral("namespace store {"),
    QStringLiteral(""),
    QStringLiteral("// Sums the value of every item still in stock."),
    QStringLiteral("double Inventory::totalValue() const"),
    QStringLiteral("{"),
    QStringLiteral("    double total = 0;"),
    QStringLiteral("    for (const Item& item : items_) {"),
    QStringLiteral("        if (item.count == 0)"),
    QStringLiteral("            continue;"),
    QStringLiteral("        total += item.price * item.count;"),
    QStringLiteral("    }"),
    QStringLiteral("    return total;"),
    QStringLiteral("}"),
    QStringLiteral(""),
    QStringLiteral("std::vector<std::string> Inventory::missing() const"),
    QStringLiteral("{"),
    QStringLiteral("    std::vector<std::string> names;"),
    QStringLiteral("    for (const Item& item : items_)"),
    QStringLiteral("        if (item.count == 0)"),
    QStringLiteral("            names.push_back(item.name);"),
    QStringLiteral("    return names;"),
    QStringLiteral("}"),
    QStringLiteral(""),
    QStringLiteral("bool Inventory::load(const std::string& path)"),
    QStringLiteral("{"),
    QStringLiteral("    std::ifstream file(path);"),
    QStringLiteral("    if (!file)"),
    QStringLiteral("        return false;"),
    QStringLiteral("    Item item;"),
    QStringLiteral("    while (file >> item.name >> item.price >> item.count)"),
    QStringLiteral("        items_.push_back(item);"),
    QStringLiteral("    return true;"),
    QStringLiteral("}"),
    QStringLiteral(""),
    QStringLiteral("}  // namespace store"),
};

const QStringList headlines = {
    QStringLiteral("City council approves new cycle lanes along the river"),
    QStringLiteral("Storm leaves thousands without power in the north"),
    QStringLiteral("Local bakery wins national prize for its rye bread"),
    QStringLiteral("Museum reopens after two years of careful repairs"),
};

const QStringList storyLines = {
    QStringLiteral("The plan adds eleven kilometres of protected lanes and new crossings near the schools,"),
    QStringLiteral("with work starting in the spring and the first section open before the summer holidays."),
    QStringLiteral("Residents asked for more lighting on the paths, which the council promised to study."),
    QStringLiteral("Crews worked through the night to clear fallen trees from the main roads into town,"),
    QStringLiteral("and the power company expects most homes to have electricity again by Friday evening."),
    QStringLiteral("The judges praised the crust and the flavour, and the owners thanked their customers."),
};

const QStringList mostRead = {
    QStringLiteral("Train fares rise again in January"),   QStringLiteral("Five walks for a rainy weekend"),
    QStringLiteral("School meals get a new menu"),         QStringLiteral("Harbour festival returns in June"),
    QStringLiteral("How to save on heating this winter"),  QStringLiteral("Library extends its opening hours"),
    QStringLiteral("New bus routes for the east side"),    QStringLiteral("Football club signs young keeper"),
};

}  // namespace

// Both columns hold the same run of sentences, as the height and the line count start again for
// each. The noted text is the title, the whole left column and then the whole right one, not row
// by row.
Screen textPage(int pixelSize, bool dark, bool accented)
{
    const QStringList& sentences = accented ? accentedParagraph : paragraph;
    Screen screen = blank(dark ? QColor(30, 31, 36) : QColor(250, 250, 250));
    QPainter painter(&screen.image);
    painter.setPen(dark ? QColor(215, 218, 224) : QColor(30, 30, 30));
    QFont title = TestFonts::named(QStringLiteral("DejaVu Sans"), 28);
    title.setBold(true);
    painter.setFont(title);
    put(painter, screen, 60, 70, QStringLiteral("Quarterly review and planning notes"));
    painter.setFont(TestFonts::named(QStringLiteral("DejaVu Sans"), pixelSize));
    const int lineStep = pixelSize * 3 / 2 + 2;
    for (int column = 0; column < 2; ++column) {
        int y = 130;
        int line = 0;
        while (y < 1040) {
            // The columns begin at 60 and 1000, and nothing wraps or clips a sentence, so
            // pixelSize has to leave the longest one narrower than 940 pixels.
            put(painter, screen, 60 + column * 940, y, sentences[line % sentences.size()]);
            // The counter goes up before the test, so the double step comes after the last
            // sentence of a paragraph and not before the first. At size 13 a step is 39 / 2 + 2 =
            // 21, and five sentences take 4 * 21 + 42 = 126 pixels.
            y += (++line % sentences.size() == 0) ? lineStep * 2 : lineStep;
        }
    }
    return screen;
}

Screen terminalListing()
{
    Screen screen = blank(QColor(0x1e, 0x1e, 0x1e));
    QPainter painter(&screen.image);
    const QFont mono = TestFonts::named(QStringLiteral("DejaVu Sans Mono"), 15);
    painter.setFont(mono);
    const int step = QFontMetrics(mono).height() + 1;
    const QColor plain(0xd4, 0xd4, 0xd4), folder(0x6c, 0xa0, 0xf0), program(0x7e, 0xd3, 0x6a);
    // The fixed seed gives the same numbers on every run. They come from one sequence, so adding,
    // dropping or moving a single call changes the rest of that row and the rows after it.
    QRandomGenerator random(7);
    int baseline = 8 + QFontMetrics(mono).ascent();
    painter.setPen(plain);
    put(painter, screen, 8, baseline, QStringLiteral("ana@workstation:~/projects/kite$ ls -l"));
    baseline += step;
    put(painter, screen, 8, baseline, QStringLiteral("total 18432"));
    baseline += step;
    // A row is painted only while one more step still fits under its baseline, so the number of
    // rows follows from the font's height.
    for (int row = 0; baseline + step < screenHeight; ++row) {
        const bool isFolder = random.bounded(4) == 0, isProgram = !isFolder && random.bounded(5) == 0;
        const QString mode = isFolder ? QStringLiteral("drwxr-xr-x") : isProgram ? QStringLiteral("-rwxr-xr-x")
                                                                                : QStringLiteral("-rw-r--r--");
        // The row number goes before the dot or after a folder's name: in row 6, main.cpp becomes
        // main6.cpp and src becomes src6. A name without a dot, such as Makefile, stays as it is
        // and can come up again.
        const QString name = isFolder ? QString::fromLatin1(folderNames[random.bounded(8)]) + QString::number(row)
                                      : QString::fromLatin1(fileNames[random.bounded(20)]).replace(
                                            u'.', QStringLiteral("%1.").arg(row));
        // Each field keeps its width: the size is padded to 8, the day to 2, the time has leading
        // zeros, and the link count, 1 to 7, is one digit. Every prefix is thus 44 characters
        // long, and in a monospaced font the names line up.
        const QString prefix = QStringLiteral("%1 %2 ana staff %3 %4 %5 %6:%7")
                                   .arg(mode)
                                   .arg(isFolder ? 2 + random.bounded(6) : 1)
                                   .arg(isFolder ? 4096 : random.bounded(120, 2000000), 8)
                                   .arg(QLatin1String(months[random.bounded(12)]))
                                   .arg(1 + random.bounded(28), 2)
                                   .arg(random.bounded(24), 2, 10, QLatin1Char('0'))
                                   .arg(random.bounded(60), 2, 10, QLatin1Char('0'));
        painter.setPen(plain);
        painter.drawText(8, baseline, prefix);
        painter.setPen(isFolder ? folder : isProgram ? program : plain);
        painter.drawText(8 + QFontMetrics(mono).horizontalAdvance(prefix + u' '), baseline, name);
        // Two colours need two draw calls, but a reader sees one line, so it is noted once here;
        // put() would list the prefix and the name apart.
        screen.drawn << prefix + u' ' + name;
        baseline += step;
    }
    return screen;
}

Screen codeEditor()
{
    Screen screen = blank(QColor(0x1e, 0x1e, 0x1e));
    QPainter painter(&screen.image);
    constexpr int treeWidth = 300, tabHeight = 36, statusHeight = 24;
    // The file tree.
    painter.fillRect(0, 0, treeWidth, screenHeight - statusHeight, QColor(0x25, 0x25, 0x26));
    const QFont ui = TestFonts::named(QStringLiteral("DejaVu Sans"), 13);
    painter.setFont(ui);
    painter.setPen(QColor(0xbb, 0xbb, 0xbb));
    put(painter, screen, 16, 26, QStringLiteral("EXPLORER"));
    int y = 60;
    // The height ends before the folders do: baselines from 60 to below 1020 in steps of 22 give
    // 44 rows, which are seven folders with five files each, then the eighth with one.
    for (int folder = 0; folder < 8 && y < screenHeight - 60; ++folder) {
        painter.setPen(QColor(0xcc, 0xcc, 0xcc));
        put(painter, screen, 16, y, QStringLiteral("v %1").arg(QLatin1String(folderNames[folder])));
        y += 22;
        for (int file = 0; file < 5 && y < screenHeight - 60; ++file) {
            painter.setPen(QColor(0xc5, 0xc5, 0xc5));
            put(painter, screen, 40, y, QString::fromLatin1(fileNames[(folder * 5 + file) % 20]));
            y += 22;
        }
    }
    // The tabs.
    painter.fillRect(treeWidth, 0, screenWidth - treeWidth, tabHeight, QColor(0x2d, 0x2d, 0x2d));
    painter.fillRect(treeWidth, 0, 180, tabHeight, QColor(0x1e, 0x1e, 0x1e));
    painter.setPen(QColor(0xff, 0xff, 0xff));
    put(painter, screen, treeWidth + 20, 24, QStringLiteral("inventory.cpp"));
    painter.setPen(QColor(0x96, 0x96, 0x96));
    put(painter, screen, treeWidth + 200, 24, QStringLiteral("inventory.h"));
    put(painter, screen, treeWidth + 360, 24, QStringLiteral("main.cpp"));
    // The code, numbered, in the colours of a dark theme.
    const QFont mono = TestFonts::named(QStringLiteral("DejaVu Sans Mono"), 14);
    painter.setFont(mono);
    const int step = 20;
    int line = 0;
    for (int baseline = tabHeight + 24; baseline < screenHeight - statusHeight - 6; baseline += step, ++line) {
        const QString& code = codeLines[line % codeLines.size()];
        painter.setPen(QColor(0x85, 0x85, 0x85));
        const QString number = QString::number(line + 1).rightJustified(4);
        painter.drawText(treeWidth + 10, baseline, number);
        // The start of a line decides the colour of all of it. The last line of the code, a brace
        // with a comment behind it, therefore gets the plain colour.
        const QColor ink = code.trimmed().startsWith(QStringLiteral("//")) ? QColor(0x6a, 0x99, 0x55)
                           : code.startsWith(u'#')                        ? QColor(0xc5, 0x86, 0xc0)
                                                                          : QColor(0xd4, 0xd4, 0xd4);
        painter.setPen(ink);
        painter.drawText(treeWidth + 70, baseline, code);
        // Noted as the number, one space and the code without its indentation, so the eighth line
        // is "8 double total = 0;". A blank line is noted as its number alone, with no space left
        // at the end.
        screen.drawn << (code.isEmpty() ? number.trimmed() : number.trimmed() + u' ' + code.trimmed());
    }
    // The status bar.
    painter.fillRect(0, screenHeight - statusHeight, screenWidth, statusHeight, QColor(0x00, 0x7a, 0xcc));
    painter.setFont(ui);
    painter.setPen(Qt::white);
    put(painter, screen, 12, screenHeight - 7, QStringLiteral("main  Ln 12, Col 34  Spaces: 4  UTF-8  C++"));
    return screen;
}

Screen newsPage()
{
    Screen screen = blank(Qt::white);
    QPainter painter(&screen.image);
    // The header and its sections.
    painter.fillRect(0, 0, screenWidth, 96, QColor(0xb0, 0x1c, 0x2e));
    QFont masthead = TestFonts::named(QStringLiteral("Liberation Serif"), 40);
    masthead.setBold(true);
    painter.setFont(masthead);
    painter.setPen(Qt::white);
    put(painter, screen, 80, 62, QStringLiteral("The Riverside Courier"));
    painter.setFont(TestFonts::named(QStringLiteral("Liberation Sans"), 16));
    put(painter, screen, 900, 58, QStringLiteral("News   Sport   Business   Culture   Weather   Opinion"));
    // The main column.
    constexpr int mainLeft = 80, sidebarLeft = 1360;
    int y = 150;
    QFont headline = TestFonts::named(QStringLiteral("Liberation Serif"), 28);
    headline.setBold(true);
    const QFont body = TestFonts::named(QStringLiteral("Liberation Serif"), 17);
    // A story takes 40 + 4 * 27 + 38 = 186 pixels, so the headlines stand at 150, 336, 522, 708
    // and 894, and the fifth repeats the first one's words. Stopping 120 above the edge keeps a
    // headline from standing there without text.
    for (int story = 0; y < screenHeight - 120; ++story) {
        painter.setFont(headline);
        painter.setPen(QColor(0x12, 0x12, 0x12));
        put(painter, screen, mainLeft, y, headlines[story % headlines.size()]);
        y += 40;
        painter.setFont(body);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        for (int line = 0; line < 4 && y < screenHeight - 30; ++line) {
            put(painter, screen, mainLeft, y, storyLines[(story * 2 + line) % storyLines.size()]);
            y += 27;
        }
        y += 38;
    }
    // The sidebar.
    painter.fillRect(sidebarLeft, 130, 480, 880, QColor(0xf1, 0xf1, 0xf1));
    QFont heading = TestFonts::named(QStringLiteral("Liberation Sans"), 20);
    heading.setBold(true);
    painter.setFont(heading);
    painter.setPen(QColor(0xb0, 0x1c, 0x2e));
    put(painter, screen, sidebarLeft + 24, 174, QStringLiteral("Most read"));
    painter.setFont(TestFonts::named(QStringLiteral("Liberation Sans"), 16));
    painter.setPen(QColor(0x22, 0x22, 0x22));
    y = 226;
    for (qsizetype i = 0; i < mostRead.size(); ++i, y += 52)
        put(painter, screen, sidebarLeft + 24, y, QStringLiteral("%1  %2").arg(i + 1).arg(mostRead[i]));
    return screen;
}

}  // namespace WholeScreens
