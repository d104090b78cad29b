#include "Platform/LoginItem.h"

#include "Platform/SafeFile.h"
#include "Platform/XdgPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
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
    const QString exec = keys->value(QStringLiteral("Exec"));
    const QString program = programOfExec(exec);
    if (program.isEmpty() || canonical(program) != canonical(executable_))
        return false;
    // On only when the desktop will start it: the program is there and may
    // run, and the first word as written (before %% is undone, as GLib looks
    // it up) names a program too.
    const QFileInfo programInfo(program);
    if (!programInfo.isFile() || !programInfo.isExecutable())
        return false;
    const QString first = execArguments(exec).value(0);
    if (first.contains(QLatin1Char('/'))) {
        const QFileInfo firstInfo(first);
        return firstInfo.isFile() && firstInfo.isExecutable();
    }
    return !QStandardPaths::findExecutable(first).isEmpty();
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

// Always quoted: inside the quotes ", `, $ and \ take a backslash. A % is
// doubled so it is never read as a field code. The value is then written as a
// desktop-entry string: every backslash doubled, and a line break, tab or
// carriage return written as \n, \t or \r, so a path can never end the line
// and start a key of its own.
//
// GLib checks that the first word of Exec, taken before %% is undone, names a
// program, so it refuses a path holding a %; such a path is started through
// env, which GLib finds and which receives the path with %% undone.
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
    if (executable.contains(QLatin1Char('%')))
        quoted.prepend(QStringLiteral("env "));
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QStringList LoginItem::execArguments(const QString& value)
{
    const QString exec = unescapedValue(value);
    QStringList arguments;
    QString current;
    bool inArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c != QLatin1Char('"')) {
            current += c;
            continue;
        }
        // A quoted stretch: a backslash takes the next character as it is.
        bool closed = false;
        for (++i; i < exec.size(); ++i) {
            const QChar q = exec.at(i);
            if (q == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
                continue;
            }
            if (q == QLatin1Char('"')) {
                closed = true;
                break;
            }
            current += q;
        }
        if (!closed)
            return {};  // unterminated quote: no command at all
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

QString LoginItem::programOfExec(const QString& value)
{
    QStringList arguments = execArguments(value);
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("env"))
        arguments.removeFirst();
    if (arguments.isEmpty())
        return QString();
    return arguments.first().replace(QStringLiteral("%%"), QStringLiteral("%"));
}
