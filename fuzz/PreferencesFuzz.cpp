// The preferences file, as the program finds it at start: whatever it holds,
// loading keeps what it can or sets the file aside, and every typed read of
// every stored key gives an answer, never a crash or undefined behaviour
// (numbers too large for their type, text where a list belongs).
#include "FuzzSupport.h"

#include "Platform/DamagedFiles.h"
#include "Platform/PreferencesStore.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/preferences.json");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(FuzzSupport::bytes(data, size));
    }
    const PreferencesStore store(path);
    for (const QString& key : store.storedKeys()) {
        (void)store.boolValue(key);
        (void)store.integer(key);
        (void)store.doubleValue(key);
        (void)store.string(key);
        (void)store.data(key);
        (void)store.stringList(key);
        (void)store.dictionary(key);
        if (!store.object(key).isValid())
            std::abort();  // a stored key always has a value
    }
    QFile::remove(path);
    // A damaged input is set aside as a copy of its own, and told of: neither
    // may pile up over millions of inputs.
    const QDir scratch(FuzzSupport::scratchFolder());
    for (const QString& copy : scratch.entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files | QDir::System))
        QFile::remove(scratch.filePath(copy));
    DamagedFiles::shared().takeNotices();
    return 0;
}
