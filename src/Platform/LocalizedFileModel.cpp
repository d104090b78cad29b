#include "Platform/LocalizedFileModel.h"

#include <QFileSystemModel>

namespace {

// QFileSystemModel's columns.
constexpr int sizeColumn = 1;
constexpr int dateColumn = 3;

}  // namespace

LocalizedFileModel::LocalizedFileModel(const QLocale& locale, QObject* parent)
    : QIdentityProxyModel(parent), locale_(locale)
{
}

QVariant LocalizedFileModel::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == dateColumn)
        return locale_.toString(files->lastModified(source), QLocale::ShortFormat);
    if (index.column() == sizeColumn && !files->isDir(source))
        return locale_.formattedDataSize(files->size(source));
    return QIdentityProxyModel::data(index, role);
}
