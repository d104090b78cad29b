#include "Platform/FileDialogFit.h"

#include "Platform/ScreenRoom.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace FileDialogFit {

void fit(QFileDialog* dialog)
{
    // A stretched last column ("Dernière modification", "Дата изменения")
    // is cut where the list is narrow; the name column gives way instead.
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    const QSize room = ScreenRoom::available();
    const QSize wanted = dialog->size().expandedTo(dialog->minimumSizeHint());
    dialog->resize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
}

}  // namespace FileDialogFit
