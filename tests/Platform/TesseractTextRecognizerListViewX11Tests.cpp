#include "SureReadings.h"

#include "Platform/TesseractTextRecognizer.h"

#include "support/HeldOutPictures.h"
#include "support/TesseractProgram.h"
#include "support/TestEnvironment.h"
#include "support/TextPages.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeView>
#include <QWindow>

#include <iostream>
#include <memory>

#include <gtest/gtest.h>

namespace {

// A file manager's detailed list view, as Qt draws it on the X server: a
// header row over rows of icons and names, sizes, types and dates, every
// other row shaded, one row selected.
struct ListView {
    // A widget does not own the style it is given: it outlives the view.
    std::unique_ptr<QStyle> style{QStyleFactory::create(QStringLiteral("Fusion"))};
    QStandardItemModel model;
    QTreeView view;
    QStringList rows;  // as shown, the header first, the cells joined by spaces

    ListView()
    {
        const QStringList header = {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                                    QStringLiteral("Date Modified")};
        const QList<QStringList> files = {
            {QStringLiteral("Documents"), QStringLiteral("12 items"), QStringLiteral("Folder"), QStringLiteral("14 Dec 2026 09:12")},
            {QStringLiteral("Downloads"), QStringLiteral("3 items"), QStringLiteral("Folder"), QStringLiteral("16 Dec 2026 17:40")},
            {QStringLiteral("Music"), QStringLiteral("48 items"), QStringLiteral("Folder"), QStringLiteral("2 Nov 2026 11:05")},
            {QStringLiteral("Pictures"), QStringLiteral("210 items"), QStringLiteral("Folder"), QStringLiteral("9 Dec 2026 20:31")},
            {QStringLiteral("budget-2026.ods"), QStringLiteral("18.4 kB"), QStringLiteral("Spreadsheet"), QStringLiteral("1 Dec 2026 08:55")},
            {QStringLiteral("holiday-photo.jpg"), QStringLiteral("2.1 MB"), QStringLiteral("JPEG image"), QStringLiteral("28 Aug 2026 15:02")},
            {QStringLiteral("notes.txt"), QStringLiteral("812 bytes"), QStringLiteral("Plain text"), QStringLiteral("15 Dec 2026 22:18")},
            {QStringLiteral("report-final.pdf"), QStringLiteral("356.0 kB"), QStringLiteral("PDF document"), QStringLiteral("30 Nov 2026 10:47")},
            {QStringLiteral("setup.sh"), QStringLiteral("1.2 kB"), QStringLiteral("Shell script"), QStringLiteral("7 Oct 2026 13:26")},
            {QStringLiteral("travel-plans.odt"), QStringLiteral("24.9 kB"), QStringLiteral("Text document"), QStringLiteral("11 Dec 2026 18:09")},
        };
        model.setHorizontalHeaderLabels(header);
        rows << header.join(u' ');
        view.setStyle(style.get());
        for (const QStringList& file : files) {
            QList<QStandardItem*> items;
            for (const QString& cell : file)
                items << new QStandardItem(cell);
            const bool folder = file[2] == QStringLiteral("Folder");
            items.front()->setIcon(view.style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
            model.appendRow(items);
            rows << file.join(u' ');
        }
        view.setModel(&model);
        view.setIconSize(QSize(22, 22));
        view.setRootIsDecorated(false);
        view.setAlternatingRowColors(true);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.selectionModel()->select(model.index(5, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.header()->resizeSection(0, 190);
        view.header()->resizeSection(1, 90);
        view.header()->resizeSection(2, 130);
        view.setWindowFlag(Qt::FramelessWindowHint);
        view.resize(600, 330);
        view.move(40, 40);
    }
};

}  // namespace

// A capture of a file manager's detailed list, a few pixels wider or
// narrower, as a user drags it: every row comes back once, the header too,
// with every word the engine alone read surely, and no fewer words than the
// tesseract program reads from the same pixels. Once the header and two rows
// were lost, and garbled copies of other rows stood in their place (one row
// three times), where a capture 4 px wider read it all.
TEST(TesseractTextRecognizerListView, ReadsEveryRowOnceWhateverTheCapturesWidth)
{
    ASSERT_TRUE(TesseractProgram::installed()) << "scripts/install-deps installs the tesseract program";
    ListView list;
    list.view.show();
    ASSERT_TRUE(TestEnvironment::waitFor(
        [&] { return list.view.isVisible() && list.view.windowHandle() && list.view.windowHandle()->isExposed(); }));
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect window(list.view.mapToGlobal(QPoint(0, 0)), list.view.size());
    // Painted: the selected row's highlight is on the screen.
    const QColor highlight = list.view.palette().color(QPalette::Active, QPalette::Highlight);
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QRect selected = list.view.visualRect(list.model.index(5, 1));
        const QPoint at = list.view.viewport()->mapToGlobal(selected.center());
        const QImage grab = screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
        return grab.pixelColor(0, 0) == highlight;
    }));

    TesseractTextRecognizer recognizer;
    // The window's right edge cut off, or some of the desktop beside it taken in.
    for (const int wider : {-8, -6, -4, -2, 0, 4}) {
        const QRect area = window.adjusted(0, 0, wider, 0);
        const QImage capture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        ASSERT_FALSE(capture.isNull());
        const TextRecognitionResult result = recognizer.recognize(capture);
        ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
        QStringList read;
        for (const RecognizedLine& line : result.lines)
            read << line.text;
        const std::string shown = read.join(u'\n').toStdString();
        const QString theirs = TesseractProgram::reads(capture);
        const TextPages::Tally ours = TextPages::wordsFound(list.rows, read.join(u'\n'));
        const TextPages::Tally program = TextPages::wordsFound(list.rows, theirs);
        std::cout << wider << " px: " << ours.right << " of " << ours.drawn << " words (tesseract program "
                  << program.right << ")\n";
        EXPECT_GE(ours.right, program.right) << wider << " px:\n" << shown << "\nagainst:\n"
                                             << theirs.toStdString();

        // Nothing the engine or the program read surely is lost.
        const QStringList lost =
            SureReadings::lost(HeldOutPictures::programLines(TesseractProgram::readsWordByWord(capture)), read);
        EXPECT_TRUE(lost.isEmpty()) << wider << " px: lost " << lost.join(u"; ").toStdString() << "\n" << shown;

        // Each row on one line, once: a line holding most of a row's words is
        // that row.
        for (const QString& row : std::as_const(list.rows)) {
            const int words = int(row.split(u' ').size());
            int found = 0;
            for (const QString& line : std::as_const(read))
                found += TextPages::wordsFound({row}, line).right * 2 > words ? 1 : 0;
            EXPECT_LE(found, 1) << wider << " px: \"" << row.toStdString() << "\" read " << found << " times:\n"
                                << shown;
        }
        // No line of words twice.
        for (qsizetype i = 0; i < read.size(); ++i) {
            if (read[i].split(u' ').size() > 1) {
                EXPECT_EQ(read.count(read[i]), 1)
                    << wider << " px: \"" << read[i].toStdString() << "\" twice:\n" << shown;
            }
        }
    }
}
