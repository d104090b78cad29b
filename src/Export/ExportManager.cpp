/*
 * Turns a capture into an encoded file and tells the user how it went. writeExport flattens the
 * strokes onto the image, chooses an encoder from the path's suffix and writes the bytes,
 * returning an Outcome with a message at the first step that fails. exportToFile runs this on the
 * calling thread, then passes the Outcome to report, which queues the log line, sound or alert and
 * the completion for the GUI thread. Flattening and encoding are static and work on their
 * arguments alone.
 */
#include "Export/ExportManager.h"

#include "Annotation/StrokeDrawing.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/SoundPlayer.h"
#include "Platform/Alert.h"
#include "Platform/PngEncoder.h"
#include "Platform/SafeFile.h"
#include "Utilities/SecurityScopedBookmarkManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

ExportManager& ExportManager::shared()
{
    // The lambda runs once, so the sound player is in place before the first caller receives the
    // manager.
    static ExportManager& manager = [] () -> ExportManager& {
        static ExportManager instance(SecurityScopedBookmarkManager::shared(), AppSettings::shared());
        // A save is confirmed by its sound, whatever the sound preference says.
        instance.setSoundPlayer([](const QString& name) { SoundPlayer::shared().play(name); });
        return instance;
    }();
    return manager;
}

ExportManager::ExportManager(SecurityScopedBookmarkManager& bookmarks, AppSettings& settings)
    : bookmarks_(bookmarks), settings_(settings)
{
}

ExportManager::Format ExportManager::formatForPath(const QString& path)
{
    // Only the part after the last dot counts, in either case: "shot.final.JPG" gives "jpg" and so
    // Format::jpeg.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("pdf"))
        return Format::pdf;
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return Format::jpeg;
    if (extension == QLatin1String("tiff") || extension == QLatin1String("tif"))
        return Format::tiff;
    return Format::png;  // also for no extension or one we do not write
}

QString ExportManager::defaultFileName(const QDateTime& now)
{
    return QStringLiteral("Pelloquin-") + now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// The strokes are drawn on the annotation area the screen shows at the
// capture's zoom, scaled onto the image's pixels, with the capture itself as
// the content under blur strokes, so what the user blurred stays hidden.
QImage ExportManager::flattenOverlay(const ExportCapture& capture)
{
    if (capture.image.isNull())
        return {};
    // Gives the painter a format with alpha to draw on and leaves the caller's image as it was.
    QImage flattened = capture.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With a ratio of 1 painter units are image pixels. A ratio of 2 left on the image would be
    // applied on top of the scale set below.
    flattened.setDevicePixelRatio(1.0);
    if (capture.strokes.isEmpty())
        return flattened;
    // Zero or negative values become 1, which keeps the divisions below finite.
    const double scale = capture.scaleFactor > 0 ? capture.scaleFactor : 1.0;
    const double zoom = capture.zoom > 0 ? capture.zoom : 1.0;
    // A 2000 by 1000 pixel image with scale 2 and zoom 1.5 gives a 1500 by 750 layer; the painter
    // then scales by 2000 / 1500, about 1.33, to fill the image again.
    const QSizeF layerSize(flattened.width() / scale * zoom, flattened.height() / scale * zoom);
    // A cheap shared copy: painting detaches the other image from it, so blur strokes sample
    // pixels that no stroke has touched.
    const QImage background = flattened;  // the capture without strokes
    QPainter painter(&flattened);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(flattened.width() / layerSize.width(), flattened.height() / layerSize.height());
    StrokeDrawing::drawAll(painter, capture.strokes, layerSize, &background, zoom);
    painter.end();
    return flattened;
}

std::optional<QByteArray> ExportManager::imageData(const QImage& image, Format format)
{
    // PDF has its own path in pdfData, so asking for it here gives nothing, just as a null image
    // does.
    if (image.isNull() || format == Format::pdf)
        return std::nullopt;
    if (format == Format::png)
        return PngEncoder::encode(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format == Format::jpeg ? "jpeg" : "tiff");
    if (format == Format::jpeg)
        writer.setQuality(jpegQuality);
    // JPEG keeps no alpha: lay the capture on white rather than let the
    // encoder drop alpha from premultiplied colours.
    QImage source = image;
    if (format == Format::jpeg && image.hasAlphaChannel()) {
        source = QImage(image.size(), QImage::Format_RGB32);
        source.fill(Qt::white);
        QPainter painter(&source);
        painter.drawImage(0, 0, image);
    }
    if (!writer.write(source) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// Each failure stores a text key through errorKey, so the pointer must not be null. On success it
// is left untouched.
std::optional<QByteArray> ExportManager::pdfData(const QImage& image, QString* errorKey)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        *errorKey = QStringLiteral("err_pdf_consumer");
        return std::nullopt;
    }
    if (image.isNull()) {
        // An empty page would be reported as saved while holding nothing.
        *errorKey = QStringLiteral("err_create_image");
        return std::nullopt;
    }
    QPdfWriter writer(&buffer);
    // At 72 dots per inch a device unit is one point, so an 800 by 600 image exactly fills a page
    // of 800 by 600 points.
    writer.setResolution(72);  // one point per pixel
    // ExactMatch keeps Qt from replacing the size with a standard page that is merely close to it.
    writer.setPageSize(QPageSize(QSizeF(image.width(), image.height()), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch));
    // Margins would move the origin and shrink the area the image is drawn into.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer)) {
        *errorKey = QStringLiteral("err_pdf_context");
        return std::nullopt;
    }
    // Without this hint the page would carry a JPEG of the capture.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawImage(QRectF(0, 0, image.width(), image.height()), image);
    // Ending the painter writes the closing parts of the PDF, so the bytes are complete only after
    // this call.
    if (!painter.end() || bytes.isEmpty()) {
        *errorKey = QStringLiteral("err_pdf_context");
        return std::nullopt;
    }
    return bytes;
}

ExportManager::Outcome ExportManager::writeExport(const ExportCapture& capture, const QString& path) const
{
    LanguageManager& texts = LanguageManager::shared();
    const QImage flattened = flattenOverlay(capture);
    if (flattened.isNull())
        return {false, texts.string("err_create_image")};

    const Format format = formatForPath(path);
    // Both encoders fill the same optional; beyond this branch it holds a value, which makes the
    // dereference in the write valid.
    std::optional<QByteArray> bytes;
    if (format == Format::pdf) {
        QString errorKey;
        bytes = pdfData(flattened, &errorKey);
        if (!bytes)
            return {false, texts.string(errorKey)};
    } else {
        bytes = imageData(flattened, format);
        if (!bytes)
            return {false, texts.string("err_encode_image")};
    }

    // A failed write, the last flush included, leaves whatever was at the
    // destination before.
    const Result<QString> written = SafeFile::write(path, *bytes, SafeFile::Access::shared);
    if (!written) {
        const QString key = format == Format::pdf ? QStringLiteral("err_save_pdf") : QStringLiteral("err_save");
        // The localised text comes first and the file error follows, joined by a colon, to form
        // the alert's text.
        return {false, texts.string(key) + ": " + written.error()};
    }
    const QString nativePath = QFileInfo(path).absoluteFilePath();
    return {true, (format == Format::pdf ? "Saved PDF to: " : "Saved screenshot to: ") + nativePath};
}

void ExportManager::exportToFile(const ExportCapture& capture, const QString& path,
                                 std::function<void(bool)> completion)
{
    // The write has finished by now; only its report is still to be queued.
    report(writeExport(capture, path), std::move(completion));
}

void ExportManager::report(const Outcome& outcome, std::function<void(bool)> completion)
{
    // The outcome is captured by value because the lambda runs after this call has returned. It
    // also captures the manager, which must still exist at that point.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, outcome, completion = std::move(completion)] {
            if (outcome.ok) {
                Logger::shared().info(outcome.message);
                if (playSound_)
                    playSound_(QStringLiteral("Glass"));  // whatever the sound preference says
            } else {
                showExportError(outcome.message);
            }
            // Comes last, after the log line and sound or the alert, and receives the same result
            // in both cases.
            if (completion)
                completion(outcome.ok);
        },
        Qt::QueuedConnection);
}

// Runs inside calls queued to the GUI thread, from report and from copyToClipboard.
void ExportManager::showExportError(const QString& message)
{
    LanguageManager& texts = LanguageManager::shared();
    Alert::Request request;
    request.style = Alert::Style::Critical;
    request.messageText = texts.string("title_export_failed");
    request.informativeText = message;
    request.buttons = {texts.string("ok")};
    Alert::shared().run(request);
}
