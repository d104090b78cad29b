#pragma once

#include <QHash>
#include <QIdentityProxyModel>
#include <QLocale>

// The file list of Qt's own file dialog in the program's language: Qt writes
// the dates and sizes of the files in the system's locale, and names the
// kinds of files ("PNG image") in it, whatever language the program speaks
// ("16 Dec" in a French dialog). This writes them in `locale`. Names pass
// through, and so does the kind of a folder, which comes translated from
// Qt's texts.
class LocalizedFileModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit LocalizedFileModel(const QLocale& locale, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The desktop's name of a file type in `locale_`; empty when its file
    // types list has none in that language.
    QString kindName(const QString& mimeType) const;

private:
    QLocale locale_;
    mutable QHash<QString, QString> kindNames_;  // file type -> its name; read once each
};
