#include "Platform/FileDialogSavePanel.h"

#include "Platform/FileDialogFit.h"
#include "Platform/LocalizedFileModel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QLineEdit>
#include <QPointer>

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

}  // namespace

void FileDialogSavePanel::begin(const Request& request, Completion completion)
{
    auto* dialog = new QFileDialog(nullptr, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog: the platform one cannot rename the file on a format change.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    LocalizedFileModel::install(dialog, request.locale, request.byteCount);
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
