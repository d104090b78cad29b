#include "Platform/FileDialogSavePanel.h"

#include "Platform/FileDialogFit.h"
#include "Platform/LocalizedFileModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

namespace {

QString startFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

// "PNG (*.png)". In a right-to-left dialog the pattern is embedded left to
// right, or it reads "(png.*)". Qt finds the patterns by the text's closing
// bracket, so the embedding is left open: a line's end closes it.
QString filterText(const SavePanel::Format& format)
{
    const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    return format.title + ' ' + (rightToLeft ? QString(QChar(0x202A)) : QString()) + '(' + format.patterns.join(' ') + ')';
}

// Qt sizes the dialog for its English columns ("10/29/81 02:02PM"): a
// language that writes a date, a kind or a size longer pushes the last
// column past the list's edge ("Dernière modificat"). The dialog grows by
// what the language's longest of each needs beyond that, within the screen,
// and the places beside the list take their longest name ("Ordinateu").
void fitToTheLanguage(QFileDialog* dialog, QTreeView* list, const LocalizedFileModel& files)
{
    const QFontMetrics metrics(list->font());
    const int padding = 4 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 8;
    const QStringList samples[] = {
        {files.sizeText(999'990'000), files.sizeText(1023)},
        {QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
         files.kindName(QStringLiteral("image/png")), files.kindName(QStringLiteral("image/jpeg"))},
        {files.dateText(QDateTime(QDate(2026, 12, 28), QTime(23, 58)))},
    };
    QHeaderView* header = list->header();
    int wider = 0;
    for (int column = 1; column <= 3; ++column) {
        int wanted = header->sectionSizeHint(column);
        for (const QString& sample : samples[column - 1])
            wanted = std::max(wanted, metrics.horizontalAdvance(sample) + padding);
        wider += std::max(0, wanted - header->sectionSize(column));
    }
    int sideWider = 0;
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (splitter && places && splitter->count() == 2) {
        int longest = 0;
        for (int row = 0; row < places->model()->rowCount(); ++row)
            longest = std::max(longest, metrics.horizontalAdvance(places->model()->index(row, 0).data().toString()));
        const int wanted = std::min(longest + places->iconSize().width() + 3 * padding, dialog->sizeHint().width() / 3);
        sideWider = std::max(0, wanted - splitter->sizes().value(0));
        if (sideWider > 0)
            splitter->setSizes({wanted, splitter->sizes().value(1)});
    }
    if (wider + sideWider == 0)
        return;
    const QRect room = (dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const QSize size = dialog->sizeHint();
    dialog->resize(std::min(size.width() + wider + sideWider, room.width() * 9 / 10), size.height());
}

}  // namespace

void FileDialogSavePanel::begin(const Request& request, Completion completion)
{
    auto* dialog = new QFileDialog(nullptr, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog: the platform one cannot rename the file on a format change.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setLocale(request.locale);
    auto* files = new LocalizedFileModel(request.locale, request.byteCount, dialog);
    dialog->setProxyModel(files);
    // A size, a kind or a date in most languages is longer than Qt's English
    // column for it ("フォルダー" read "フ…ー", "742 octets" "742…ets"): those
    // columns take what they show.
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
        list->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
        fitToTheLanguage(dialog, list, *files);
    }
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    dialog->setLabelText(QFileDialog::LookIn, request.message);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, request.above != nullptr);

    QStringList filters;
    for (const Format& format : request.formats)
        filters << filterText(format);
    dialog->setNameFilters(filters);
    const Format chosen = request.formats.value(request.selectedFormat);
    if (!filters.isEmpty())
        dialog->selectNameFilter(filters.value(request.selectedFormat));
    dialog->setDefaultSuffix(chosen.extension);
    // Captures belong with the user's pictures, not in whatever folder the
    // program was started from.
    dialog->setDirectory(startFolder());
    dialog->selectFile(request.nameFieldValue);
    // Paths read left to right in every language: a right-to-left folder
    // list would put "/home/ana" as "home/ana/".
    if (auto* folders = dialog->findChild<QWidget*>(QStringLiteral("lookInCombo")))
        folders->setLayoutDirection(Qt::LeftToRight);
    // Qt draws a right-to-left button's text against its left edge, away
    // from its icon ("حفظ" touched the frame): the buttons go without icons
    // there, as the program's alerts do.
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            for (QAbstractButton* button : buttons->buttons())
                button->setIcon(QIcon());

    const QList<Format> formats = request.formats;
    QPointer<QFileDialog> guard(dialog);
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [guard, formats, filters](const QString& filter) {
        const Format format = formats.value(int(filters.indexOf(filter)), formats.value(0));
        guard->setDefaultSuffix(format.extension);
        auto* nameField = guard->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString current = nameField ? nameField->text() : QString();
        guard->selectFile(SavePanel::nameForFormat(current, format.extension));
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [guard, completion](int result) {
        const QStringList files = guard ? guard->selectedFiles() : QStringList();
        if (result != QDialog::Accepted)
            completion(Response::cancel, std::nullopt);
        else
            completion(Response::ok, files.isEmpty() || files.first().isEmpty() ? std::nullopt
                                                                               : std::optional(files.first()));
    });
    FileDialogFit::fit(dialog);
    dialog->open();
    dialog->raise();
}
