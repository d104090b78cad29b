#pragma once

#include "Export/ExportCapture.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class AppSettings;
class OverlayWindow;
class QWidget;
class SecurityScopedBookmarkManager;

// Save, copy and auto-save of a capture. A capture is flattened (its strokes
// burnt into a copy of its image, drawn exactly as the screen draws them, blur
// included) and encoded as PNG, JPEG, TIFF or a one-page PDF after the file's
// extension. Flattening and encoding run off the GUI thread; the log line,
// sound, alert and completion come back to it.
class ExportManager {
public:
    static ExportManager& shared();
    ExportManager(SecurityScopedBookmarkManager& bookmarks, AppSettings& settings);

    // --- Leaving the application (ExportManager+Panel.cpp). Called on the GUI thread.
    struct SaveHooks {
        // Turns the capture's saving highlight on and off around the panel.
        std::function<void(bool on)> setSavingHighlight;
        // Called once the user confirms a file: ends crop mode, brings the
        // strokes up to date and hands over the capture to write.
        std::function<ExportCapture()> takeCapture;
        QWidget* above = nullptr;  // the capture window
    };
    // How a save ended: callers that go on to the next capture must tell a
    // cancelled panel from a write that failed.
    enum class SaveOutcome { saved, cancelled, failed };
    // Shows the save panel and returns. `completion` runs exactly once on the
    // GUI thread with the outcome.
    void saveCaptureWithOutcome(SaveHooks hooks, std::function<void(SaveOutcome)> completion);
    // The same, told only whether the file was written.
    void saveCapture(SaveHooks hooks, std::function<void(bool)> completion = {});
    // Puts the flattened capture on the clipboard, and nothing else.
    // `completion`, if given, hears on the GUI thread whether it got there.
    void copyToClipboard(const ExportCapture& capture, std::function<void(bool copied)> completion = {});

    // --- A pinned capture (Overlay/ExportManager+Overlay.cpp: the export code
    // knows no capture window; the overlay library adds these two). GUI thread.
    void saveOverlay(OverlayWindow* overlay, std::function<void(SaveOutcome)> completion);
    void copyOverlayToClipboard(OverlayWindow* overlay, std::function<void(bool copied)> completion = {});
    // Writes the capture into the auto-save folder under the default name and
    // the auto-save format ("png" or "jpg").
    void autoSave(const ExportCapture& capture);

    // --- The engine (ExportManager.cpp). Any thread.
    enum class Format { png, jpeg, tiff, pdf };
    static Format formatForPath(const QString& path);
    // "Pelloquin-yyyyMMdd-HHmmss", local time, no extension.
    static QString defaultFileName(const QDateTime& now);

    // Flattens, encodes and writes atomically on the calling thread, then
    // posts the report to the GUI thread: log line and "Glass" on success, the
    // error alert on failure, then `completion` with the outcome.
    void exportToFile(const ExportCapture& capture, const QString& path,
                      std::function<void(bool)> completion = {});
    // The capture with its strokes, at the image's pixel size. Null only for a
    // null image.
    static QImage flattenOverlay(const ExportCapture& capture);
    // Encoded bytes, or none when encoding fails. PDF is not a bitmap format.
    static std::optional<QByteArray> imageData(const QImage& image, Format format);
    // A one-page PDF whose page measures the image's pixels in points.
    static std::optional<QByteArray> pdfData(const QImage& image, QString* errorKey);

    // PNG goes through our own writer (Platform/PngEncoder): RGB where the
    // capture is opaque, deflated in strips on every processor at zlib's
    // fastest level, which bench/ExportBench weighs against Qt's writer.
    static constexpr int jpegQuality = 90;

    // The sound of a finished save; the program plugs in its sound player.
    void setSoundPlayer(std::function<void(const QString& name)> play) { playSound_ = std::move(play); }

private:
    struct Outcome {
        bool ok = false;
        QString message;  // the log line on success, the alert text on failure
    };
    Outcome writeExport(const ExportCapture& capture, const QString& path) const;
    void report(const Outcome& outcome, std::function<void(bool)> completion);
    static void showExportError(const QString& message);

    SecurityScopedBookmarkManager& bookmarks_;
    AppSettings& settings_;
    std::function<void(const QString&)> playSound_;
};
