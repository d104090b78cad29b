#include "Platform/LocalizedFileModel.h"

#include "Platform/LeadingNumberDelegate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTreeView>
#include <QXmlStreamReader>

namespace {

// QFileSystemModel's columns.
constexpr int sizeColumn = 1;
constexpr int kindColumn = 2;
constexpr int dateColumn = 3;

// The languages a name of `locale` may be filed under in the desktop's file
// types list ("zh_CN", "pt_BR", "pt"), most exact first.
QStringList languageTags(const QLocale& locale)
{
    QStringList tags;
    for (QString tag : locale.uiLanguages()) {
        tag.replace('-', '_');
        if (!tags.contains(tag))
            tags << tag;
    }
    return tags;
}

// The names a file type's own description gives it, by language, as
// `mime/<type>.xml` of the shared file types list holds them.
QHash<QString, QString> namesOfType(const QString& mimeType)
{
    QHash<QString, QString> names;
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("mime/") + mimeType + QStringLiteral(".xml"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return names;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("comment")) {
            const QString language = xml.attributes().value(QStringLiteral("xml:lang")).toString();
            names.insert(language, xml.readElementText());
        }
    }
    return names;
}

// "١٢٫٥" -> "12.5": digits of any script, and Arabic's decimal and group
// marks, as Western ones.
QString withWesternDigits(QString text)
{
    for (QChar& ch : text) {
        if (ch.unicode() < 0x80)
            continue;
        if (ch.isDigit() && ch.digitValue() >= 0)
            ch = QChar(u'0' + ch.digitValue());
        else if (ch == QChar(0x066B))
            ch = u'.';
        else if (ch == QChar(0x066C))
            ch = u',';
    }
    return text;
}

}  // namespace

LocalizedFileModel::LocalizedFileModel(const QLocale& locale, ByteCount byteCount, QObject* parent)
    : QIdentityProxyModel(parent), locale_(locale), byteCount_(std::move(byteCount))
{
}

void LocalizedFileModel::install(QFileDialog* dialog, const QLocale& locale, ByteCount byteCount)
{
    dialog->setLocale(locale);
    dialog->setProxyModel(new LocalizedFileModel(locale, std::move(byteCount), dialog));
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
        list->setItemDelegateForColumn(sizeColumn, new LeadingNumberDelegate(list));
}

QString LocalizedFileModel::sizeText(qint64 bytes) const
{
    // Below a kilobyte the locale writes a number and one word for bytes.
    if (byteCount_ && bytes >= 0 && bytes < 1024)
        return withWesternDigits(byteCount_(bytes));
    return withWesternDigits(locale_.formattedDataSize(bytes));
}

QString LocalizedFileModel::dateText(const QDateTime& time) const
{
    return withWesternDigits(locale_.toString(time, QLocale::ShortFormat));
}

QVariant LocalizedFileModel::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == dateColumn)
        return dateText(files->lastModified(source));
    if (index.column() == sizeColumn && !files->isDir(source))
        return sizeText(files->size(source));
    if (index.column() == kindColumn && !files->isDir(source)) {
        // By the name alone, as the list is painted: reading each file's
        // first bytes here would stall a folder of large pictures. A name
        // that says nothing leaves Qt's own answer, which looked inside.
        const QMimeDatabase types;
        const QMimeType type = types.mimeTypeForFile(files->fileInfo(source), QMimeDatabase::MatchExtension);
        if (const QString name = type.isDefault() ? QString() : kindName(type.name()); !name.isEmpty())
            return name;
    }
    return QIdentityProxyModel::data(index, role);
}

QString LocalizedFileModel::kindName(const QString& mimeType) const
{
    if (const auto known = kindNames_.constFind(mimeType); known != kindNames_.constEnd())
        return *known;
    const QHash<QString, QString> names = namesOfType(mimeType);
    QString name;
    for (const QString& tag : languageTags(locale_)) {
        name = names.value(tag);
        if (name.isEmpty() && tag.contains('_'))
            name = names.value(tag.section('_', 0, 0));
        if (!name.isEmpty())
            break;
    }
    // English is the list's own language, filed without a tag. A language
    // the list leaves out (Hindi has no names there) takes ours, where the
    // program's tables give one for the type's English name.
    if (name.isEmpty() && locale_.language() != QLocale::English && !names.value(QString()).isEmpty()) {
        const QString english = names.value(QString());
        const QString ours = QCoreApplication::translate("LocalizedFileModel", english.toUtf8().constData());
        if (ours != english)
            name = ours;
    }
    if (name.isEmpty() && locale_.language() == QLocale::English)
        name = names.value(QString());
    kindNames_.insert(mimeType, name);
    return name;
}
