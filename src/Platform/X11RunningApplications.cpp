/*
 * Lists the programs that have windows on the X desktop, one entry per window class, with names
 * and icons from their .desktop files. runningApplications() reads the window manager's client
 * list, passes over this process's windows and groups the others by windowClass(). For each new
 * class desktopEntryFor() searches applicationDirs_ by way of readDesktopEntry(), and iconNamed()
 * resolves the icon found. Nothing is cached between calls, so every new class costs another
 * reading of .desktop files.
 */
#include "Platform/X11RunningApplications.h"
#include "Platform/XcbSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFile>
#include <QMap>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// The class part of WM_CLASS ("instance\0Class\0").
QString windowClass(xcb_connection_t* c, xcb_window_t window)
{
    // The length counts 4-byte units, so at most 1024 bytes are read.
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply)
        return {};
    const QByteArray raw(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         xcb_get_property_value_length(reply.get()));
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty tail, so the class is part 1.
    // Without a class the instance name stands in, and a window lacking the property gives an
    // empty string.
    const QList<QByteArray> parts = raw.split('\0');
    if (parts.size() >= 2 && !parts[1].isEmpty())
        return QString::fromLocal8Bit(parts[1]);
    return parts.isEmpty() ? QString{} : QString::fromLocal8Bit(parts[0]);
}

// The plain keys of a .desktop file's main group (localised keys are skipped;
// the file's own Name is the name shown).
QMap<QString, QString> readDesktopEntry(const QString& path)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    // Other groups, such as those for desktop actions, carry Name and Icon keys of their own that
    // must not be taken for the application's.
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Also drops lines with no equals sign or with nothing before it.
        if (!inMainGroup || line.startsWith('#') || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of duplicate keys wins. The cut is at the first equals sign, so "Exec=app
        // --x=1" keeps "app --x=1" whole.
        if (!key.contains('[') && !values.contains(key))
            values.insert(key, line.mid(equals + 1).trimmed());
    }
    return values;
}

// An Icon value is either an absolute path or a theme name; a path to a file that is gone gives a
// null icon.
QIcon iconNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    if (QFileInfo(name).isAbsolute())
        return QFileInfo::exists(name) ? QIcon(name) : QIcon();
    return QIcon::fromTheme(name);
}

}  // namespace

X11RunningApplications::X11RunningApplications(QStringList applicationDirs)
    : applicationDirs_(std::move(applicationDirs))
{
    if (applicationDirs_.isEmpty())
        applicationDirs_ = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

std::optional<QString> X11RunningApplications::ownBundleIdentifier() const
{
    // Qt's xcb platform writes the application name as the window class.
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

std::optional<X11RunningApplications::DesktopEntry> X11RunningApplications::desktopEntryFor(
    const QString& windowClass) const
{
    // An entry without StartupWMClass reads as an empty string, which an empty class would match
    // below.
    if (windowClass.isEmpty())
        return std::nullopt;
    std::optional<DesktopEntry> byBaseName;
    for (const QString& folder : applicationDirs_) {
        QDir dir(folder);
        for (const QFileInfo& file : dir.entryInfoList({"*.desktop"}, QDir::Files, QDir::Name)) {
            const QMap<QString, QString> entry = readDesktopEntry(file.absoluteFilePath());
            const DesktopEntry found{entry.value("Name"), entry.value("Icon")};
            // Returns at once, even when a file name matched earlier; name matches are only used
            // after every folder has been searched.
            if (entry.value("StartupWMClass").compare(windowClass, Qt::CaseInsensitive) == 0)
                return found;
            if (!byBaseName && file.completeBaseName().compare(windowClass, Qt::CaseInsensitive) == 0)
                byBaseName = found;
            // Reverse-domain names ("org.gnome.Calculator") also match by their last part.
            if (!byBaseName
                && file.completeBaseName().section('.', -1).compare(windowClass, Qt::CaseInsensitive) == 0)
                byBaseName = found;
        }
    }
    // The first file to match by full or last-part name, in folder order and then by file name;
    // empty when nothing matched.
    return byBaseName;
}

std::vector<RunningApplication> X11RunningApplications::runningApplications() const
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t clientList = xcbInternAtom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t windowType = xcbInternAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normalType = xcbInternAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t dialogType = xcbInternAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    const xcb_atom_t pidAtom = xcbInternAtom(c, "_NET_WM_PID");
    const uint32_t ownPid = uint32_t(::getpid());

    // One entry per window class, in client-list order; an application is
    // regular when any of its windows is an ordinary (normal or dialog) window.
    std::vector<RunningApplication> result;
    std::map<QString, size_t> indexByClass;
    for (uint32_t window : xcbCardinalList(c, root, clientList, XCB_ATOM_WINDOW)) {
        const std::vector<uint32_t> pid = xcbCardinalList(c, window, pidAtom, XCB_ATOM_CARDINAL);
        // A window without a process id cannot be told from ours here and is listed.
        if (!pid.empty() && pid.front() == ownPid)
            continue;
        const QString cls = windowClass(c, window);
        const std::vector<uint32_t> types = xcbCardinalList(c, window, windowType, XCB_ATOM_ATOM);
        const bool regular = types.empty() || types.front() == normalType || types.front() == dialogType;
        // Further windows of a class can only raise isRegular: a dock window followed by a normal
        // one gives false || true. Name and icon stay as the first window set them.
        if (auto it = indexByClass.find(cls); it != indexByClass.end()) {
            result[it->second].isRegular = result[it->second].isRegular || regular;
            continue;
        }
        RunningApplication app;
        app.isRegular = regular;
        // Windows without a class share the empty key and so form a single entry, with no
        // identifier, name or icon filled in.
        if (!cls.isEmpty()) {
            app.bundleIdentifier = cls;
            const auto entry = desktopEntryFor(cls);
            app.localizedName = entry && !entry->name.isEmpty() ? entry->name : cls;
            if (entry)
                app.icon = iconNamed(entry->icon);
        }
        // Taken before the push, the size is the new entry's index; an index stays valid when the
        // vector reallocates.
        indexByClass.emplace(cls, result.size());
        result.push_back(std::move(app));
    }
    return result;
}
