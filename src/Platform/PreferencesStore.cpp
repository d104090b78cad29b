/*
 * Holds settings as two maps of QVariants, stored values and registered defaults, and mirrors the
 * stored ones in a JSON file. The constructor loads the file once through fromJson; after that the
 * typed getters convert what object() finds in memory. A change goes through set(), which alters
 * the stored map and has save() turn the whole map into JSON and replace the file. One mutex
 * guards the maps and the result of the last write. A file that could not be read and stays in
 * place turns saving off, so later changes last only for this run.
 */
#include "Platform/PreferencesStore.h"

#include "Core/Logger.h"
#include "Platform/BoundedFile.h"
#include "Platform/DamagedFiles.h"
#include "Platform/SafeFile.h"
#include "Platform/XdgPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marks a JSON object as wrapped bytes, since JSON has no byte type. toJson writes it and fromJson
// looks for it, so a new spelling would turn the byte values in existing files into plain maps.
const QString dataTag = QStringLiteral("$data");

// Calls itself for list items and map entries, so bytes nested inside them are wrapped too.
QJsonValue toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QString& item : value.toStringList())
            array.append(item);
        return array;
    }
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& item : value.toList())
            array.append(toJson(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    default:
        return QJsonValue::fromVariant(value);
    }
}

// The reverse of toJson, though not type for type: an Int 5 comes back as a qint64 and a
// QStringList as a QVariantList. The numeric getters and stringList() accept either form.
QVariant fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // JSON has one number type, so whole numbers are told from fractions by value. Below 2^53
        // in size a double holds each integer exactly: 3.0 becomes the integer 3, while 2.5 stays
        // a double, and so does 1e300, which would not fit a qint64.
        if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
            return QVariant(qint64(number));
        return number;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& item : value.toArray())
            list << fromJson(item);
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // Exactly one member, and a string: an object with further keys, or whose $data holds a
        // number, is read as an ordinary map.
        if (object.size() == 1 && object.value(dataTag).isString())
            return QByteArray::fromBase64(object.value(dataTag).toString().toLatin1());
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    default:
        return {};
    }
}

// The leading number of a text, read the way NSString's integerValue and
// doubleValue read it: leading white space, an optional sign, then as many
// characters as make a number; nothing usable reads 0. Independent of the
// C library's locale.
template <typename T>
T leadingNumber(const QString& text)
{
    QByteArray bytes = text.trimmed().toLatin1();
    // std::from_chars takes a minus sign but no plus, so without this "+5" would read 0.
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    T result{};
    // The error code is not needed: with no match, or a value out of range, from_chars leaves the
    // result at its initial 0. As a qint64, "12px" gives 12, "3.9" gives 3 and "abc" gives 0.
    std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), result);
    return result;
}

// NSString's boolValue: after white space and an optional sign and zeros,
// a leading Y, y, T, t or digit 1-9 is true.
bool stringBool(const QString& text)
{
    // The index only moves forward, and the first character left decides: " -007" stops at the 7
    // and is true, "0.5" stops at the point and is false, "000" runs out and is false.
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

}  // namespace

// ---- conversions ----

bool PreferencesStore::isNumber(const QVariant& value)
{
    // Bool does not count as a number here, so the conversions test for it separately.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Lists, maps, bytes and an invalid value are false. A number is true unless it is zero, so 0.5 is
// true although toInteger makes it 0.
bool PreferencesStore::toBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0;
    if (value.typeId() == QMetaType::QString)
        return stringBool(value.toString());
    return false;
}

qint64 PreferencesStore::toInteger(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isNumber(value)) {
        const double number = value.toDouble();
        // NaN and the infinities have no integer value, and NaN would pass through the clamp below
        // unchanged.
        if (!std::isfinite(number))
            return 0;
        // A double is cut toward zero (2.9 gives 2) after clamping, because casting one outside
        // the range of qint64 is undefined; 1e300 gives 9200000000000000000. Integer types bypass
        // the double, which would round a value such as 2^53 + 1.
        return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
                   ? qint64(std::clamp(number, -9.2e18, 9.2e18))
                   : value.toLongLong();
    }
    if (value.typeId() == QMetaType::QString)
        return leadingNumber<qint64>(value.toString());
    return 0;
}

// Text is read up to the first character that does not fit: "1,5" gives 1.0, as the decimal mark
// is a point whatever the locale.
double PreferencesStore::toDouble(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString)
        return leadingNumber<double>(value.toString());
    return 0.0;
}

// ---- the store ----

PreferencesStore& PreferencesStore::shared()
{
    // Built on first use, which C++ makes thread-safe, and never deleted, so code that runs while
    // the program exits can still reach it.
    static PreferencesStore* const instance = new PreferencesStore(standardFilePath());
    return *instance;
}

QString PreferencesStore::standardFilePath() { return XdgPaths::preferencesDir() + QStringLiteral("/preferences.json"); }

PreferencesStore::PreferencesStore(const QString& filePath)
    : filePath_(filePath)
{
    // Runs without the mutex, since no other thread can know the object before its constructor
    // ends.
    load();
}

void PreferencesStore::load()
{
    if (filePath_.isEmpty())
        return;
    // A file this user may not read (left owned by root after one run under
    // sudo, or in a folder this user may not enter) still holds the user's
    // settings: it stays where it is, untouched for the rest of this run, and
    // the program goes on with the defaults.
    const QByteArray name = QFile::encodeName(filePath_);
    struct stat status {};
    // Permission errors go on to the open below, which settles whether the file is readable. Other
    // errors leave the store empty but not protected, so the first set() can create the file.
    if (::stat(name.constData(), &status) != 0 && errno != EACCES && errno != EPERM)
        return;  // no file: a first start
    // Opened only to test permission; BoundedFile reads the contents later. O_NONBLOCK keeps the
    // call from waiting when the path is a named pipe without a writer.
    const int probe = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0 && (errno == EACCES || errno == EPERM)) {
        // Copied at once, because building the log text may change errno.
        const int code = errno;
        protectedFile_ = true;
        unreadableReason_ = SafeFile::reason(code);
        Logger::shared().warning(QStringLiteral("Cannot read preferences at ") + filePath_ + QStringLiteral(": ") +
                                 SafeFile::reason(code) +
                                 QStringLiteral("; the file is left as it is, the defaults are used and changes made now are kept in memory only"));
        return;
    }
    if (probe >= 0)
        ::close(probe);
    // Preferences are a few kilobytes; a file linked to /dev/zero or grown
    // huge is refused before it is read, and set aside like a damaged one.
    const Result<QByteArray> contents = BoundedFile::read(filePath_, maximumFileBytes);
    if (!contents) {
        setAside(contents.error());
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*contents, &error);
    // A valid document that is not an object, such as [], has no parse error to quote, so it gets
    // a reason worded here.
    if (!document.isObject()) {
        setAside(error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("no settings in it"));
        return;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        stored_.insert(it.key(), fromJson(it.value()));
}

// The damaged file still holds the user's settings, perhaps in a form a
// person can mend: it moves aside under a name of its own (an earlier copy
// is never replaced) and the program goes on with the defaults. When it
// cannot be moved, it is never written over during this run.
void PreferencesStore::setAside(const QString& reason)
{
    Logger::shared().warning(QStringLiteral("Cannot read preferences at ") + filePath_ + QStringLiteral(": ") + reason);
    const Result<QString> kept = DamagedFiles::shared().setAside(filePath_, DamagedFiles::Kind::settings);
    if (kept) {
        Logger::shared().warning(QStringLiteral("Preferences set aside as ") + *kept + QStringLiteral("; started afresh"));
        return;
    }
    // Reached only when the move failed; save() then returns early. After a successful move the
    // path is free and the next save() starts a new file there.
    protectedFile_ = true;
    unreadableReason_ = reason;
}

// Writes the whole stored map each time, not just the changed key. Registered defaults stay out of
// the file; otherwise they would become stored values and hide later defaults.
void PreferencesStore::save()
{
    if (filePath_.isEmpty() || protectedFile_)
        return;
    QJsonObject object;
    for (auto it = stored_.begin(); it != stored_.end(); ++it)
        object.insert(it.key(), toJson(it.value()));

    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!XdgPaths::ensureUserOnlyDir(folder)) {
        Logger::shared().error(QStringLiteral("Cannot write preferences to ") + filePath_ +
                               QStringLiteral(": the folder cannot be created"));
        lastWriteSucceeded_ = false;
        lastWriteError_ = QStringLiteral("the folder %1 cannot be created").arg(folder);
        return;
    }
    const Result<QString> written =
        SafeFile::write(filePath_, QJsonDocument(object).toJson(QJsonDocument::Indented), SafeFile::Access::userOnly);
    const bool ok = written.ok();
    if (!ok)
        Logger::shared().error(QStringLiteral("Cannot write preferences to ") + filePath_ + QStringLiteral(": ") +
                               written.error() + QStringLiteral("; the file on disk is unchanged"));
    lastWriteSucceeded_ = ok;
    lastWriteError_ = ok ? QString() : written.error();
}

// Changes memory only, so defaults have to be registered again in each run.
void PreferencesStore::registerDefaults(const QVariantMap& defaults)
{
    std::scoped_lock lock(mutex_);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        registered_.insert(it.key(), it.value());
}

// The value is copied out under the lock, so a caller can use it while another thread changes the
// store. A stored false, 0 or empty text still hides the default.
QVariant PreferencesStore::object(const QString& key) const
{
    std::scoped_lock lock(mutex_);
    const auto stored = stored_.constFind(key);
    if (stored != stored_.constEnd())
        return *stored;
    return registered_.value(key);
}

QStringList PreferencesStore::storedKeys() const
{
    std::scoped_lock lock(mutex_);
    return stored_.keys();
}

// The getters lock through object() and must not hold mutex_ themselves, as it is not recursive.
bool PreferencesStore::boolValue(const QString& key) const { return toBool(object(key)); }
qint64 PreferencesStore::integer(const QString& key) const { return toInteger(object(key)); }
double PreferencesStore::doubleValue(const QString& key) const { return toDouble(object(key)); }

std::optional<QString> PreferencesStore::string(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // Qt would word a bool as "true" or "false"; toBool reads 1 and 0 back as the same value.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(value))
        return value.toString();
    return std::nullopt;
}

std::optional<QByteArray> PreferencesStore::data(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return std::nullopt;
}

std::optional<QStringList> PreferencesStore::stringList(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    // One item that is not text, as in ["a", 3], makes the whole result nothing rather than a
    // shortened list; an empty list stays an empty list.
    QStringList list;
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        list << item.toString();
    }
    return list;
}

std::optional<QVariantMap> PreferencesStore::dictionary(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    return std::nullopt;
}

void PreferencesStore::set(const QString& key, const QVariant& value)
{
    // Filled under the lock but called after its release, so the handler can itself read or change
    // settings without a deadlock.
    std::function<void(const QString&)> tell;
    QString reason;
    {
        std::scoped_lock lock(mutex_);
        if (value.isValid())
            stored_.insert(key, value);
        else
            stored_.remove(key);
        // Taken before save() overwrites it, to catch the turn from success to failure: for writes
        // that go good, bad, bad, good, bad, the handler runs at the second and the fifth. When
        // save() returns early the flag keeps its value and nothing is reported.
        const bool wasWritten = lastWriteSucceeded_;
        save();
        // A slider or a text field changes a setting at every step: a disk
        // that stays full is news once, not at each step.
        if (wasWritten && !lastWriteSucceeded_) {
            tell = writeFailureHandler_;
            reason = lastWriteError_;
        }
    }
    if (tell)
        tell(reason);
}

// An empty function turns the reports off. set() works on a copy, so a handler replaced from
// another thread may still be running after this returns.
void PreferencesStore::setWriteFailureHandler(std::function<void(const QString& reason)> handler)
{
    std::scoped_lock lock(mutex_);
    writeFailureHandler_ = std::move(handler);
}

void PreferencesStore::removeObject(const QString& key) { set(key, QVariant()); }

std::optional<QString> PreferencesStore::unreadableReason() const
{
    std::scoped_lock lock(mutex_);
    return unreadableReason_;
}
