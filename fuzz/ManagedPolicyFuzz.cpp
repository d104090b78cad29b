// The administrator's policy file: whatever it holds, the policy is mirrored
// or the last good one kept, and every policy question gets an answer in its
// range, never a crash.
#include "FuzzSupport.h"

#include "Platform/PreferencesStore.h"
#include "Utilities/MDMManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString folder = FuzzSupport::scratchFolder();
    // Ownership is not what is fuzzed here: every file counts as root's.
    static const ProtectedFile administrator([](const QString&) { return 0u; });
    const QString path = QDir(folder).filePath(MDMManager::managedFileName());
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(FuzzSupport::bytes(data, size));
    }
    PreferencesStore store{QString()};  // in memory
    const MDMManager manager(store, {folder}, administrator);
    if (manager.maxCacheAgeDays() < 1)
        std::abort();
    (void)manager.allowedExportFormats();
    (void)manager.watermarkText();
    for (const auto action : {MDMManager::MDMAction::export_, MDMManager::MDMAction::copy,
                              MDMManager::MDMAction::annotate, MDMManager::MDMAction::ocr})
        (void)manager.isActionAllowed(action);
    if (manager.allowedExportFormats().isEmpty() && !manager.isExportFormatAllowed(QStringLiteral("png")))
        std::abort();  // no list allows every format
    return 0;
}
