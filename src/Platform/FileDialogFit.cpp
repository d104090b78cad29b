#include "Platform/FileDialogFit.h"

#include "Platform/ScreenRoom.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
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
    // The places beside the list keep the width of their longest name: on a
    // narrow screen the splitter squeezed them to a sliver ("Comput").
    if (auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"))) {
        const int whole = places->sizeHintForColumn(0) + 2 * places->frameWidth() + places->verticalScrollBar()->sizeHint().width();
        places->setMinimumWidth(std::min(whole, room.width() / 3));
    }
    const QSize wanted = dialog->size().expandedTo(dialog->minimumSizeHint());
    dialog->resize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
}

}  // namespace FileDialogFit
