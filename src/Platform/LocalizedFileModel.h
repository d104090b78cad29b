#pragma once

#include <QIdentityProxyModel>
#include <QLocale>

// The file list of Qt's own file dialog in the program's language: Qt writes
// the dates and sizes of the files in the system's locale, whatever language
// the program speaks ("16 Dec" in a French dialog). This writes them in
// `locale`; names and kinds pass through (the kinds come translated from
// Qt's texts).
class LocalizedFileModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit LocalizedFileModel(const QLocale& locale, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QLocale locale_;
};
