#include "Platform/KeyringCacheKeySource.h"

// glib's headers use `signals` as an identifier, which Qt defines as a macro.
#undef signals
#include <libsecret/secret.h>
#define signals Q_SIGNALS

#include "Core/Logger.h"
#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <memory>
#include <thread>

namespace {

constexpr const char* secretsBusName = "org.freedesktop.secrets";
constexpr const char* purposeAttribute = "purpose";
constexpr const char* purposeValue = "capture-cache";

const SecretSchema* cacheKeySchema()
{
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.morrowfell.Pelloquin.CacheKey";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {purposeAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

template <typename T, auto Free>
struct GFree {
    void operator()(T* p) const { if (p) Free(p); }
};
void unrefObject(void* object) { g_object_unref(object); }
struct ObjectUnref {
    void operator()(void* p) const { if (p) unrefObject(p); }
};
using ErrorPtr = std::unique_ptr<GError, GFree<GError, g_error_free>>;
using HashPtr = std::unique_ptr<GHashTable, GFree<GHashTable, g_hash_table_unref>>;
using ValuePtr = std::unique_ptr<SecretValue, GFree<SecretValue, secret_value_unref>>;

HashPtr purposeAttributes()
{
    HashPtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>(purposeAttribute),
                        const_cast<char*>(purposeValue));
    return attributes;
}

enum class Presence { running, absent, unknown };

// Asks the bus daemon itself, so a missing keyring is never started by bus
// activation (which under a display can open an unlock prompt and wait).
Presence secretServicePresence(GCancellable* cancellable, int timeoutMs)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return Presence::absent;  // never let GDBus autolaunch a bus of its own
    GError* rawError = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &rawError);
    ErrorPtr error(rawError);
    if (!bus)
        return g_cancellable_is_cancelled(cancellable) ? Presence::unknown : Presence::absent;
    std::unique_ptr<GDBusConnection, ObjectUnref> busHolder(bus);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", secretsBusName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        timeoutMs, cancellable, &rawError);
    error.reset(rawError);
    if (!reply)
        return Presence::unknown;  // a bus too busy to answer may well carry a keyring
    gboolean hasOwner = FALSE;
    g_variant_get(reply, "(b)", &hasOwner);
    g_variant_unref(reply);
    return hasOwner ? Presence::running : Presence::absent;
}

std::optional<SymmetricKey> keyFromSecret(SecretValue* value)
{
    gsize length = 0;
    const gchar* text = secret_value_get(value, &length);
    if (!text)
        return std::nullopt;
    QByteArray encoded(text, qsizetype(length));
    QByteArray decoded = QByteArray::fromBase64(encoded);
    auto key = SymmetricKey::fromBytes(decoded);
    decoded.fill('\0');
    encoded.fill('\0');
    return key;
}

struct KeyringAnswer {
    std::optional<SymmetricKey> key;
    bool absent = false;  // no Secret Service runs on this session at all
};

// The whole exchange with the Secret Service, run on a worker thread. Only
// calls that cannot prompt are used: locked items are skipped, not unlocked,
// and nothing is stored into a locked collection. When the keyring holds no
// key yet it stores `adopt` (the key file's key, which sealed what is
// cached), or a new key without one.
KeyringAnswer exchangeWithSecretService(GCancellable* cancellable, int timeoutMs, const std::optional<SymmetricKey>& adopt)
{
    switch (secretServicePresence(cancellable, timeoutMs)) {
    case Presence::absent:
        return KeyringAnswer{std::nullopt, true};
    case Presence::unknown:
        return {};
    case Presence::running:
        break;
    }
    return {[&]() -> std::optional<SymmetricKey> {
    GError* rawError = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &rawError);
    ErrorPtr error(rawError);
    if (!service)
        return std::nullopt;
    std::unique_ptr<SecretService, ObjectUnref> serviceHolder(service);

    HashPtr attributes = purposeAttributes();
    GList* items = secret_service_search_sync(service, cacheKeySchema(), attributes.get(),
                                              SecretSearchFlags(SECRET_SEARCH_LOAD_SECRETS | SECRET_SEARCH_ALL),
                                              cancellable, &rawError);
    error.reset(rawError);
    if (error)
        return std::nullopt;
    std::optional<SymmetricKey> found;
    bool lockedItemExists = false;
    for (GList* node = items; node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (secret_item_get_locked(item)) {
            lockedItemExists = true;
            continue;
        }
        ValuePtr value(secret_item_get_secret(item));
        if (value && !found)
            found = keyFromSecret(value.get());
    }
    g_list_free_full(items, g_object_unref);
    if (found)
        return found;
    if (lockedItemExists)
        return std::nullopt;  // a key exists but cannot be read without a prompt

    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &rawError);
    error.reset(rawError);
    if (!collection)
        return std::nullopt;
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    if (locked)
        return std::nullopt;

    SymmetricKey key = adopt.value_or(SymmetricKey::generate());
    QByteArray encoded = key.bytes().toBase64();
    ValuePtr value(secret_value_new(encoded.constData(), encoded.size(), "text/plain"));
    encoded.fill('\0');
    const gboolean stored = secret_service_store_sync(
        service, cacheKeySchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, "Pelloquin capture cache key",
        value.get(), cancellable, &rawError);
    error.reset(rawError);
    if (!stored)
        return std::nullopt;
    return key;
    }()};
}

std::optional<SymmetricKey> readKeyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(SymmetricKey::defaultByteCount + 1);
    auto key = SymmetricKey::fromBytes(bytes);
    bytes.fill('\0');
    return key;
}

// Writes the key into a private temporary file beside `path`; returns its name,
// empty on failure.
QByteArray writeTemporaryKeyFile(const QString& path, const SymmetricKey& key)
{
    QByteArray temporary = QFile::encodeName(path + ".XXXXXX");
    const int fd = mkstemp(temporary.data());  // created 0600
    if (fd < 0)
        return {};
    const QByteArray& bytes = key.bytes();
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0
        && write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(temporary.constData());
        return {};
    }
    return temporary;
}

enum class Placement { placed, alreadyThere, failed };

// Links the new key file into place, so two programs starting at once agree on
// one key and no reader ever sees a half-written file. With `replace` an
// existing file is overwritten instead.
Placement placeKeyFile(const QString& path, const SymmetricKey& key, bool replace)
{
    const QByteArray temporary = writeTemporaryKeyFile(path, key);
    if (temporary.isEmpty())
        return Placement::failed;
    const QByteArray target = QFile::encodeName(path);
    Placement result = Placement::placed;
    if (replace) {
        if (rename(temporary.constData(), target.constData()) != 0)
            result = Placement::failed;
    } else if (link(temporary.constData(), target.constData()) != 0) {
        result = errno == EEXIST ? Placement::alreadyThere : Placement::failed;
    }
    unlink(temporary.constData());
    return result;
}

}  // namespace

KeyringCacheKeySource::KeyringCacheKeySource()
    : KeyringCacheKeySource(Options{})
{
}

KeyringCacheKeySource::KeyringCacheKeySource(Options options)
    : options_(std::move(options))
{
    if (options_.keyFilePath.isEmpty())
        options_.keyFilePath = defaultKeyFilePath();
}

QString KeyringCacheKeySource::defaultKeyFilePath()
{
    return XdgPaths::appDataDir() + QStringLiteral("/cache.key");
}

std::optional<KeyringCacheKeySource::Origin> KeyringCacheKeySource::origin() const
{
    std::scoped_lock lock(mutex_);
    return origin_;
}

QString KeyringCacheKeySource::keyringMarkerPath() const
{
    return options_.keyFilePath + QStringLiteral(".in-keyring");
}

// One key seals the cache, and once the keyring has held it, the keyring's is
// the key: a start that cannot reach the keyring in time gets no key (the
// caller keeps its captures in memory and asks again) rather than a key file
// that would from then on compete with it. The key file is the key only where
// no Secret Service was ever found, and moves into the keyring once one is.
std::optional<SymmetricKey> KeyringCacheKeySource::cacheKey()
{
    std::scoped_lock lock(mutex_);
    if (key_)
        return key_;
    const bool keyringHeldKey = QFileInfo::exists(keyringMarkerPath());
    const std::optional<SymmetricKey> fileKey = QFileInfo::exists(options_.keyFilePath) ? readKeyFile(options_.keyFilePath)
                                                                                          : std::nullopt;
    bool keyringAbsent = !options_.useSecretService;
    if (options_.useSecretService) {
        auto [key, absent] = keyFromSecretService(keyringHeldKey ? std::nullopt : fileKey);
        if (key) {
            adoptKeyringKey(*key, fileKey);
            key_ = key;
            origin_ = Origin::secretService;
            return key_;
        }
        keyringAbsent = absent;
    }
    if (!keyringHeldKey && fileKey) {
        key_ = fileKey;  // the only key that ever sealed this cache
        origin_ = Origin::keyFile;
        return key_;
    }
    if (keyringHeldKey || !keyringAbsent) {
        Logger::shared().warning("The keyring did not hand over the cache key in time; closed captures stay in memory until it does");
        return std::nullopt;
    }
    if (auto key = keyFromFile()) {
        if (options_.useSecretService)
            Logger::shared().warning("No Secret Service runs; the cache key is kept in " + options_.keyFilePath);
        key_ = key;
        origin_ = Origin::keyFile;
        return *key_;
    }
    // Nowhere to keep a key: captures stay readable for this session only.
    Logger::shared().error("The cache key cannot be kept anywhere; cached captures last for this session only");
    key_ = SymmetricKey::generate();
    origin_ = Origin::memoryOnly;
    return *key_;
}

// From now on the keyring's key is the only one: the marker says so to later
// starts, and a key file goes (moved into the keyring) or is set aside (made
// by an earlier start that could not reach the keyring).
void KeyringCacheKeySource::adoptKeyringKey(const SymmetricKey& key, const std::optional<SymmetricKey>& fileKey)
{
    if (!QFileInfo::exists(keyringMarkerPath())) {
        QFile marker(keyringMarkerPath());
        if (XdgPaths::ensureUserOnlyDir(QFileInfo(marker.fileName()).absolutePath()) && marker.open(QIODevice::WriteOnly))
            marker.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (!fileKey)
        return;
    if (*fileKey == key) {
        QFile::remove(options_.keyFilePath);
        return;
    }
    const QString aside = options_.keyFilePath + QStringLiteral(".superseded");
    QFile::remove(aside);
    QFile::rename(options_.keyFilePath, aside);
    Logger::shared().warning("A cache key file competed with the keyring's key; it is kept aside as " + aside);
}

KeyringCacheKeySource::KeyringAnswer KeyringCacheKeySource::keyFromSecretService(const std::optional<SymmetricKey>& adopt)
{
    // The exchange runs on its own thread and is cancelled at the deadline; a
    // late answer is simply dropped.
    std::shared_ptr<GCancellable> cancellable(g_cancellable_new(), [](GCancellable* c) { g_object_unref(c); });
    auto promise = std::make_shared<std::promise<::KeyringAnswer>>();
    auto answer = promise->get_future();
    const int timeoutMs = int(options_.timeout.count());
    std::thread([cancellable, promise, timeoutMs, adopt] {
        promise->set_value(exchangeWithSecretService(cancellable.get(), timeoutMs, adopt));
    }).detach();
    if (answer.wait_for(options_.timeout) != std::future_status::ready) {
        g_cancellable_cancel(cancellable.get());
        return {};
    }
    const ::KeyringAnswer got = answer.get();
    return KeyringAnswer{got.key, got.absent};
}

std::optional<SymmetricKey> KeyringCacheKeySource::keyFromFile()
{
    const QString& path = options_.keyFilePath;
    if (!XdgPaths::ensureUserOnlyDir(QFileInfo(path).absolutePath()))
        return std::nullopt;
    SymmetricKey key = SymmetricKey::generate();
    switch (placeKeyFile(path, key, false)) {
    case Placement::placed:
        return key;
    case Placement::failed:
        return std::nullopt;
    case Placement::alreadyThere:
        break;
    }
    if (auto existing = readKeyFile(path))
        return existing;  // another start made it first
    // A damaged key file opens nothing any more; a fresh key at least lets
    // the cache work again from now on.
    if (placeKeyFile(path, key, true) == Placement::placed)
        return key;
    return std::nullopt;
}

CacheKeySource& CacheKeySource::shared()
{
    static KeyringCacheKeySource source;
    return source;
}
