/*
 * Takes captures out of the application through the save panel, onto the clipboard or into the
 * auto-save folder. Each route reads the clock, settings or panel answer first, then hands a copy
 * of the capture to a pool thread for flattening, encoding and writing. Results return to the GUI
 * thread as queued calls: copyToClipboard queues its own, while the file routes leave that to
 * exportToFile.
 */
#include "Export/ExportManager.h"

#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Platform/SavePanel.h"
#include "Utilities/SecurityScopedBookmarkManager.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The first row must stay the PNG one as long as the panel request preselects index 0. The list is
// built anew for each panel, so its labels are looked up each time.
QList<SavePanel::Format> saveFormats()
{
    LanguageManager& texts = LanguageManager::shared();
    return {
        {texts.string("format_png_default"), "png", {"*.png"}},
        {texts.string("format_jpg_compact"), "jpg", {"*.jpg", "*.jpeg"}},
        {texts.string("format_tiff_high_quality"), "tiff", {"*.tiff", "*.tif"}},
        {texts.string("format_pdf_document"), "pdf", {"*.pdf"}},
    };
}

void onGuiThread(std::function<void()> work)
{
    // The application object is the context, so the work runs in that object's thread. Being
    // queued, it waits for the event loop even if the caller is already on that thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

void ExportManager::saveCapture(SaveHooks hooks, std::function<void(bool)> completion)
{
    // Cancelled and failed both reach the caller as false. The check is needed because calling an
    // empty std::function throws.
    saveCaptureWithOutcome(std::move(hooks), [completion](SaveOutcome outcome) {
        if (completion)
            completion(outcome == SaveOutcome::saved);
    });
}

void ExportManager::saveCaptureWithOutcome(SaveHooks hooks, std::function<void(SaveOutcome)> completion)
{
    LanguageManager& texts = LanguageManager::shared();
    SavePanel::Request request;
    request.title = texts.string("title_save_screenshot");
    request.message = texts.string("msg_save_location");
    request.nameFieldValue = defaultFileName(QDateTime::currentDateTime());
    request.formats = saveFormats();
    request.selectedFormat = 0;
    request.canCreateDirectories = true;
    request.above = hooks.above;
    request.locale = texts.locale();
    request.byteCount = [](qint64 bytes) { return LanguageManager::shared().counted(QStringLiteral("file_size_bytes"), bytes); };

    // Switched on before the panel opens and off as the first step of its callback, so that
    // cancelling clears it too.
    if (hooks.setSavingHighlight)
        hooks.setSavingHighlight(true);
    SavePanel::shared().begin(request, [this, hooks, completion](SavePanel::Response response,
                                                                  std::optional<QString> path) {
        if (hooks.setSavingHighlight)
            hooks.setSavingHighlight(false);
        if (response != SavePanel::Response::ok || !path || path->isEmpty()) {
            // Confirmed without a file is no save: nothing was written.
            if (completion)
                completion(SaveOutcome::cancelled);
            return;
        }
        // Taken only after the user has confirmed, so cancelling never runs this hook. Without a
        // hook the capture has a null image, which writeExport turns into an error and the outcome
        // into failed.
        const ExportCapture capture = hooks.takeCapture ? hooks.takeCapture() : ExportCapture{};
        const QString destination = *path;
        (void)QtConcurrent::run([this, capture, destination, completion] {
            exportToFile(capture, destination, [completion](bool written) {
                if (completion)
                    completion(written ? SaveOutcome::saved : SaveOutcome::failed);
            });
        });
    });
}

void ExportManager::copyToClipboard(const ExportCapture& capture, std::function<void(bool)> completion)
{
    (void)QtConcurrent::run([capture, completion] {
        // The costly flattening stays on the pool thread; the clipboard itself may only be touched
        // on the GUI thread.
        const QImage flattened = flattenOverlay(capture);
        onGuiThread([flattened, completion] {
            if (flattened.isNull()) {
                showExportError(LanguageManager::shared().string("err_clipboard_image"));
                if (completion)
                    completion(false);
                return;
            }
            auto* data = new QMimeData;  // the clipboard takes ownership
            data->setImageData(flattened);
            QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
            if (completion)
                completion(true);
        });
    });
}

void ExportManager::autoSave(const ExportCapture& capture)
{
    // Named before the worker starts, so the time is that of the request. The suffix also picks
    // the encoder: "jpg" here leads formatForPath to JPEG.
    const QString fileName = defaultFileName(QDateTime::currentDateTime()) + '.' + settings_.autoSaveFormat();
    (void)QtConcurrent::run([this, capture, fileName] {
        bookmarks_.withAutoSaveAccess([&](const QString& folder) {
            QDir().mkpath(folder);  // a failure shows as the write's own error
            exportToFile(capture, QDir(folder).filePath(fileName));
        });
    });
}
