#include "Platform/LoginItem.h"

#include "Platform/SafeFile.h"
#include "Platform/XdgPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <optional>

namespace {

const QString entryFileName = QStringLiteral("pelloquin.desktop");

// The [Desktop Entry] group's keys, or nothing when the text is no desktop entry.
std::optional<QHash<QString, QString>> desktopEntryKeys(const QString& text)
{
    QHash<QString, QString> keys;
    bool inGroup = false;
    bool sawGroup = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return std::nullopt;
            inGroup = line == QLatin1String("[Desktop Entry]");
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return std::nullopt;
        if (inGroup)
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    if (!sawGroup)
        return std::nullopt;
    return keys;
}

// A string value's escapes (\s \n \t \r \\) undone.
QString unescapedValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next;
    }
    return out;
}

QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved;
}

}  // namespace

LoginItem& LoginItem::shared()
{
    static LoginItem item(XdgPaths::configHome() + QStringLiteral("/autostart"), QCoreApplication::applicationFilePath());
    return item;
}

LoginItem::LoginItem(QString autostartDir, QString executable)
    : autostartDir_(std::move(autostartDir))
    , executable_(std::move(executable))
{
}

QString LoginItem::entryPath() const
{
    return QDir(autostartDir_).filePath(entryFileName);
}

bool LoginItem::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto keys = desktopEntryKeys(QString::fromUtf8(file.read(64 * 1024)));
    if (!keys)
        return false;
    if (keys->value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return false;
    if (keys->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    const QString program = programOfExec(keys->value(QStringLiteral("Exec")));
    return !program.isEmpty() && canonical(program) == canonical(executable_);
}

Result<QString> LoginItem::registerEntry()
{
    if (executable_.isEmpty())
        return Result<QString>::failure(QStringLiteral("the program's own location is unknown"));
    if (!QDir().mkpath(autostartDir_))
        return Result<QString>::failure(QStringLiteral("the folder %1 could not be created").arg(autostartDir_));
    QByteArray entry;
    QTextStream out(&entry);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Pelloquin\n"
        << "Comment=Pin screen captures as floating windows\n"
        << "Exec=" << execValue(executable_) << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    const Result<QString> written = SafeFile::write(entryPath(), entry, SafeFile::Access::shared);
    if (!written)
        return written;
    return entryPath();
}

Result<QString> LoginItem::unregisterEntry()
{
    QFile file(entryPath());
    if (!file.exists())
        return entryPath();
    if (!file.remove())
        return Result<QString>::failure(file.errorString());
    return entryPath();
}

// Always quoted: inside the quotes ", `, $ and \ take a backslash, and the
// value itself then escapes every backslash once more. A % is doubled so it is
// never read as a field code.
QString LoginItem::execValue(const QString& executable)
{
    QString quoted;
    for (const QChar c : executable) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

QString LoginItem::programOfExec(const QString& value)
{
    const QString exec = unescapedValue(value).trimmed();
    QString program;
    if (exec.startsWith(QLatin1Char('"'))) {
        for (qsizetype i = 1; i < exec.size(); ++i) {
            const QChar c = exec.at(i);
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                program += exec.at(++i);
                continue;
            }
            if (c == QLatin1Char('"'))
                return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
            program += c;
        }
        return QString();  // unterminated quote
    }
    program = exec.section(QLatin1Char(' '), 0, 0);
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}
