#include "Platform/FileDialogFit.h"

#include "Platform/LocalizedFileModel.h"
#include "Platform/ScreenRoom.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>

#include <algorithm>

namespace {

// What one of the dialog's parts needs across to show its texts whole.
struct Needs {
    int headings = 0;  // the file list with every column's heading and contents whole
    int places = 0;    // the places list with its longest name whole
    int folderBox = 0;  // the folder box with its whole path
    int folderRow = 0;  // what its row holds beside the box and its label
};

int textPadding(const QWidget* widget)
{
    return 4 * widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 8;
}

// Sizes, kinds and dates as the language writes them at their longest; a
// dialog whose list writes them as Qt does has Qt's own.
QList<QStringList> columnSamples(const QFileDialog* dialog)
{
    const auto* files = qobject_cast<const LocalizedFileModel*>(dialog->proxyModel());
    if (!files)
        return {};
    return {
        {files->sizeText(999'990'000), files->sizeText(1023)},
        {QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
         files->kindName(QStringLiteral("image/png")), files->kindName(QStringLiteral("image/jpeg"))},
        {files->dateText(QDateTime(QDate(2026, 12, 28), QTime(23, 58)))},
    };
}

int fileListNeeds(const QFileDialog* dialog, QTreeView* list)
{
    QHeaderView* header = list->header();
    const QFontMetrics metrics(list->font());
    const int padding = textPadding(list);
    const QList<QStringList> samples = columnSamples(dialog);
    int width = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        int wanted = header->sectionSizeHint(column);
        for (const QString& sample : samples.value(column - 1))
            wanted = std::max(wanted, metrics.horizontalAdvance(sample) + padding);
        width += wanted;
    }
    return width + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
}

int placesNeeds(const QAbstractItemView* places)
{
    const QFontMetrics metrics(places->font());
    int longest = 0;
    for (int row = 0; row < places->model()->rowCount(); ++row)
        longest = std::max(longest, metrics.horizontalAdvance(places->model()->index(row, 0).data().toString()));
    return longest + places->iconSize().width() + 3 * textPadding(places);
}

// The folder box as QFileDialog draws it: its path elided in the middle
// where the box is narrower than the path, the icon and a margin before it.
int folderBoxNeeds(const QFileDialog* dialog, const QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.iconSize = box->iconSize();
    const QString path = box->currentText().isEmpty() ? dialog->directory().absolutePath() : box->currentText();
    const QSize contents(box->fontMetrics().horizontalAdvance(path) + box->iconSize().width() + 4 + textPadding(box) / 2,
                         box->sizeHint().height());
    return box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, box).width();
}

// The buttons beside the folder box, with the spacing between them.
int folderRowNeeds(const QFileDialog* dialog, int spacing)
{
    int width = 0;
    for (const char* name : {"backButton", "forwardButton", "toParentButton", "newFolderButton", "listModeButton", "detailModeButton"})
        if (const auto* button = dialog->findChild<QWidget*>(QLatin1String(name)); button && !button->isHidden())
            width += button->sizeHint().width() + spacing;
    return width;
}

}  // namespace

namespace FileDialogFit {

void fit(QFileDialog* dialog)
{
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    auto* folderBox = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    auto* folderLabel = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
    // A stretched last column ("Dernière modification", "Дата изменения")
    // is cut where the list is narrow; the name column gives way instead.
    if (list) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // Qt draws a right-to-left button's text against its left edge, away
    // from its icon ("حفظ", "اختيار" touched the frame): the buttons go
    // without icons there, as the program's alerts do.
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            for (QAbstractButton* button : buttons->buttons())
                button->setIcon(QIcon());
    dialog->ensurePolished();
    const QMargins margins = dialog->layout() ? dialog->layout()->contentsMargins() : QMargins();
    const int spacing = [&] {
        const auto* grid = qobject_cast<const QGridLayout*>(dialog->layout());
        return grid ? std::max(0, grid->horizontalSpacing()) : 6;
    }();
    Needs needs;
    if (list)
        needs.headings = fileListNeeds(dialog, list);
    const bool twoParts = splitter && places && splitter->count() == 2;
    if (twoParts)
        needs.places = placesNeeds(places);
    if (folderBox) {
        needs.folderBox = folderBoxNeeds(dialog, folderBox);
        needs.folderRow = folderRowNeeds(dialog, spacing);
    }
    const int handle = twoParts ? splitter->handleWidth() : 0;
    const int labels = folderLabel ? spacing : 0;
    const int listRow = needs.headings + needs.places + handle;
    int labelColumn = 0;
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        if (const auto* label = dialog->findChild<QLabel*>(QLatin1String(name)); label && !label->isHidden())
            labelColumn = std::max(labelColumn, label->sizeHint().width());
    const int folderRow = labelColumn + labels + needs.folderBox + needs.folderRow;

    const QSize room = ScreenRoom::available();
    const QSize wanted = dialog->size().expandedTo(dialog->minimumSizeHint());
    const int width = std::min(std::max({wanted.width(), listRow + margins.left() + margins.right(),
                                         folderRow + margins.left() + margins.right()}),
                               room.width());
    const int inside = width - margins.left() - margins.right();

    // A label beside the folder box that would squeeze it wraps instead:
    // the box keeps its whole path, the label what is left beside it, never
    // less than the labels below it take.
    if (folderBox && folderLabel && folderRow > inside) {
        int below = 0;
        for (const char* name : {"fileNameLabel", "fileTypeLabel"})
            if (const auto* label = dialog->findChild<QLabel*>(QLatin1String(name)); label && !label->isHidden())
                below = std::max(below, label->sizeHint().width());
        const int labelRoom = std::max(below, inside - labels - needs.folderBox - needs.folderRow);
        folderLabel->setWordWrap(true);
        folderLabel->setFixedWidth(labelRoom);
    }
    if (folderBox)
        folderBox->setMinimumWidth(std::min(needs.folderBox, inside - needs.folderRow));
    dialog->resize(width, std::min(wanted.height(), room.height()));
    if (dialog->layout())
        dialog->layout()->activate();
    // The file list's headings first, then the places' longest name; the
    // file list takes the rest.
    if (twoParts) {
        const int total = splitter->width() - handle;
        const int placesWidth = std::clamp(total - needs.headings, std::min(needs.places, total / 4), needs.places);
        splitter->setSizes({placesWidth, total - placesWidth});
    }
}

}  // namespace FileDialogFit
