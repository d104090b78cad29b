#pragma once

#include <QDateTime>
#include <QHash>
#include <QIdentityProxyModel>
#include <QLocale>

#include <functional>

class QFileDialog;

// The file list of Qt's own file dialog in the program's language: Qt writes
// the dates and sizes of the files in the system's locale, and names the
// kinds of files ("PNG image") in it, whatever language the program speaks
// ("16 Dec" in a French dialog). This writes them in `locale`, with the
// Western digits the rest of the program writes (Arabic's locale has its
// own), and a size under a kilobyte by `byteCount`, where Qt has one word
// for every count ("303 байты"). Names pass through, and so does the kind
// of a folder, which comes translated from Qt's texts.
class LocalizedFileModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using ByteCount = std::function<QString(qint64 bytes)>;
    explicit LocalizedFileModel(const QLocale& locale, ByteCount byteCount = {}, QObject* parent = nullptr);

    // Gives one of Qt's file dialogs (the save dialog, the folder chooser)
    // a file list in `locale`, its sizes' numbers drawn in one face.
    static void install(QFileDialog* dialog, const QLocale& locale, ByteCount byteCount = {});

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A file's size and date as the list writes them.
    QString sizeText(qint64 bytes) const;
    QString dateText(const QDateTime& time) const;

    // The desktop's name of a file type in `locale_`; empty when its file
    // types list has none in that language.
    QString kindName(const QString& mimeType) const;

private:
    QLocale locale_;
    ByteCount byteCount_;
    mutable QHash<QString, QString> kindNames_;  // file type -> its name; read once each
};
