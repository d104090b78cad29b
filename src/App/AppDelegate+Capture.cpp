#include "App/AppDelegate.h"

#include "Capture/CaptureMetadata.h"
#include "Capture/RegionSelector.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/SwiftText.h"
#include "Export/ExportManager.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Alert.h"
#include "Platform/PlatformServices.h"
#include "Platform/SafeFile.h"
#include "Platform/SerialQueue.h"
#include "Platform/SoundPlayer.h"
#include "Platform/TextRecognizer.h"
#include "Utilities/MonitoringService.h"
#include "Utilities/PermissionManager.h"
#include "Utilities/PermissionRecoveryCoordinator.h"
#include "Utilities/SecurityScopedBookmarkManager.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QTimer>

void AppDelegate::startNewCaptureAction()
{
    startNewCapture(0, true);
}

void AppDelegate::startDelayedCapture(int seconds)
{
    const double delay = seconds;
    if (!(delay > 0))
        return;
    AppSettings::shared().setLastDelayedCaptureSeconds(delay);
    Logger::shared().info(QStringLiteral("Starting delayed capture in ") + SwiftText::number(delay) + QStringLiteral(" seconds"));
    startNewCapture(delay, true);
}

void AppDelegate::startLastUsedDelayedCapture()
{
    double delay = AppSettings::shared().lastDelayedCaptureSeconds();
    if (!(delay > 0))
        delay = 3;
    Logger::shared().info(QStringLiteral("Starting last used delayed capture: ") + SwiftText::number(delay) + QStringLiteral("s"));
    startNewCapture(delay);
}

void AppDelegate::startNewCapture(double delay, bool fromMenu)
{
    Logger::shared().info(QStringLiteral("Start New Capture Requested"));
    if (PermissionManager::shared().hasScreenRecordingPermission()) {
        if (regionSelector_)
            regionSelector_->close();
        Logger::shared().info(QStringLiteral("Creating RegionSelector (Delay: ") + SwiftText::number(delay) + QStringLiteral(")"));
        QPointer<AppDelegate> self(this);
        // The old selector may still be unwinding a callback: let it go later.
        if (regionSelector_)
            regionSelector_.release()->deleteLater();
        regionSelector_ = std::make_unique<RegionSelector>(delay, [self](const QImage& image, const GlobalRect& rect, DisplayID displayID) {
            Logger::shared().info(QStringLiteral("Region selection complete callback"));
            if (self)
                self->handleCaptureComplete(image, rect, displayID);
        });
        regionSelector_->setStartedFromMenu(fromMenu);
        regionSelector_->beginSelection();
        return;
    }
    Logger::shared().info(QStringLiteral("Capture blocked: screen recording permission denied"));
    if (monitoringService)
        monitoringService->addBreadcrumb(QStringLiteral("capture.permission.denied"), {{QStringLiteral("flow"), QStringLiteral("startNewCapture")}});
    QPointer<AppDelegate> self(this);
    permissionRecoveryCoordinator->recoverScreenRecordingPermission(
        60,
        [self, delay] {
            if (self)
                self->startNewCapture(delay);
        },
        [self] {
            if (self)
                self->showScreenRecordingPermissionAlert();
        });
}

void AppDelegate::showScreenRecordingPermissionAlert()
{
    LanguageManager& texts = LanguageManager::shared();
    Alert::Request request;
    request.style = Alert::Style::Warning;
    request.messageText = texts.string("permission_screen_title");
    request.informativeText = texts.string("permission_screen_desc");
    request.buttons = {texts.string("btn_open_settings"), texts.string("btn_cancel")};
    if (Alert::shared().run(request) == 0)
        PermissionManager::shared().openScreenRecordingSettings();
}

void AppDelegate::openOverlay(const QImage& image, const CaptureMetadata& metadata, bool takeKeyboard, bool fromGrab)
{
    auto* overlay = new OverlayWindow(image, metadata);
    overlay->setOverlayDelegate(this);
    if (!fromGrab)
        overlay->paintBeforeFirstMap();
    if (!takeKeyboard) {
        overlay->setAttribute(Qt::WA_ShowWithoutActivating);
        // Only this first showing: shown again later (unhidden), it behaves as any capture.
        QTimer::singleShot(0, overlay, [overlay] { overlay->setAttribute(Qt::WA_ShowWithoutActivating, false); });
    }
    overlay->show();
    overlay->raise();
    registerOverlay(overlay);
    loadTextRecognitionAhead();
}

// One step at a time, each in an event loop turn of its own, so a hotkey
// pressed meanwhile (a restore asked for right after a start) waits for one
// step at most, where the whole preparation had held it back by a tenth of
// a second and more. The selection's panels first; then the sound system,
// whose opening (its backend loaded, the sound server tried) took longer
// than the rest of the first pin's work before its window is shown.
void AppDelegate::prepareFirstCapture()
{
    if (std::exchange(firstCapturePrepared_, true))
        return;
    Logger::shared().info(QStringLiteral("Preparing the first selection"));
    QList<std::function<void()>> steps = RegionSelector::firstSelectionSteps();
    if (AppSettings::shared().playSoundsEnabled())
        steps.append([] { SoundPlayer::shared().prepare(); });
    runPreparationSteps(std::move(steps));
}

void AppDelegate::runPreparationSteps(QList<std::function<void()>> steps)
{
    if (steps.isEmpty() || terminating_)
        return;
    steps.takeFirst()();
    QTimer::singleShot(0, this, [this, steps = std::move(steps)]() mutable { runPreparationSteps(std::move(steps)); });
}

// The text models cost processor time and tens of megabytes: a user who
// never selects text should never pay for them, so nothing loads at start. A
// pinned capture (new or restored) is the first thing text selection can
// read, but its load beside the pin's showing slowed the pin down: it loads
// once the program has rested a moment after the latest pin, at a low
// priority, well before a user reaches for Select Text. A recognition
// asked for sooner loads what it needs itself.
void AppDelegate::loadTextRecognitionAhead()
{
    if (!textRecognizer_ && !PlatformServices::shared().isX11())
        return;  // offscreen, nothing is ever recognised
    if (!textModelsTimer_) {
        textModelsTimer_ = new QTimer(this);
        textModelsTimer_->setSingleShot(true);
        // A coarse timer may fire up to 5 % early, beside the pin's last paint.
        textModelsTimer_->setTimerType(Qt::PreciseTimer);
        textModelsTimer_->setInterval(textModelsIdleDelay);
        connect(textModelsTimer_, &QTimer::timeout, this, [this] {
            if (!terminating_)
                textRecognizer().loadAhead();
        });
    }
    textModelsTimer_->start();
}

TextRecognizer& AppDelegate::textRecognizer()
{
    return textRecognizer_ ? *textRecognizer_ : TextRecognizer::shared();
}

void AppDelegate::handleCaptureComplete(const QImage& image, const GlobalRect& rect, DisplayID displayID)
{
    Logger& log = Logger::shared();
    log.info(QStringLiteral("Handling capture complete - Image size: %1x%2").arg(image.width()).arg(image.height()));
    AppSettings& settings = AppSettings::shared();
    if (settings.playSoundsEnabled())
        SoundPlayer::shared().play(QStringLiteral("1108"));

    const CaptureMetadata metadata(rect, displayID);
    log.info(QStringLiteral("Creating OverlayWindow"));
    openOverlay(image, metadata);
    log.info(QStringLiteral("OverlayWindow presented"));
    OverlayWindow* overlay = activeOverlays_.value(metadata.id);

    if (settings.autoCopyEnabled() && overlay) {
        ExportManager::shared().copyOverlayToClipboard(overlay);
        log.info(QStringLiteral("Auto-copied screenshot to clipboard"));
    }
    if (settings.autoSaveEnabled())
        saveAutoCopy(image, metadata);

    log.info(QStringLiteral("Updating status menu"));
    updateStatusMenu();
    log.info(QStringLiteral("Status menu updated"));
    log.info(QStringLiteral("handleCaptureComplete finished"));
}

bool AppDelegate::autoSaveWritesJPEG(const QString& format)
{
    const QString lower = format.toLower();
    return lower == QLatin1String("jpg") || lower == QLatin1String("jpeg");
}

// "Pelloquin yyyy-MM-dd at HH.mm.ss.png". Only "png", "jpg" and "jpeg" (any
// case) become the extension: anything else, and above all a value with a path
// separator, is written as a PNG named ".png". A name already taken in the
// folder gets " (2)", " (3)", ... so two captures in one second both survive.
QString AppDelegate::autoSaveFileName(const QDateTime& timestamp, const QString& format,
                                      const std::function<bool(const QString&)>& taken)
{
    const QString lower = format.toLower();
    const bool known = lower == QLatin1String("png") || autoSaveWritesJPEG(format);
    const QString extension = known ? format : QStringLiteral("png");
    const QString stem = QStringLiteral("Pelloquin ")
        + QLocale::c().toString(timestamp.toLocalTime(), QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
    QString name = stem + QLatin1Char('.') + extension;
    for (int counter = 2; taken && taken(name); ++counter)
        name = stem + QStringLiteral(" (%1).").arg(counter) + extension;
    return name;
}

namespace {

// Auto-saves are encoded and written off the GUI thread, one after another:
// each picks its name only once the one before it is on disk, so two captures
// in one second both keep a file of their own.
SerialQueue& autoSaveQueue()
{
    static SerialQueue queue(QStringLiteral("com.pelloquin.autosave"));
    static const bool drainsOnQuit = [] {
        // A copy the user asked for is written before the program ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { queue.drain(); });
        return true;
    }();
    Q_UNUSED(drainsOnQuit);
    return queue;
}

std::optional<QByteArray> autoSaveBytes(const QImage& image, bool jpeg)
{
    if (!jpeg)
        return ExportManager::imageData(image, ExportManager::Format::png);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(image) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

}  // namespace

void AppDelegate::saveAutoCopy(const QImage& image, const CaptureMetadata& metadata)
{
    SecurityScopedBookmarkManager::shared().withAutoSaveAccess([&](const QString& folder) {
        const QString format = AppSettings::shared().autoSaveFormat();
        const QDateTime timestamp = metadata.timestamp;
        QPointer<AppDelegate> self(this);
        autoSaveQueue().async([self, image, folder, format, timestamp] {
            // Back on the GUI thread, where the user is told.
            const auto tell = [self, folder](std::optional<QString> failure) {
                QMetaObject::invokeMethod(qApp, [self, folder, failure] {
                    if (self)
                        self->reportAutoSaveResult(folder, failure);
                }, Qt::QueuedConnection);
            };
            QDir().mkpath(folder);
            const QString name = autoSaveFileName(timestamp, format, [&](const QString& candidate) {
                return QFileInfo::exists(QDir(folder).filePath(candidate));
            });
            const QString path = QDir(folder).filePath(name);
            const std::optional<QByteArray> bytes = autoSaveBytes(image, autoSaveWritesJPEG(format));
            if (!bytes) {
                Logger::shared().error(QStringLiteral("Failed to finalize auto-save image: it could not be encoded"));
                tell(QStringLiteral("the image could not be encoded"));
                return;
            }
            const Result<QString> written = SafeFile::write(path, *bytes, SafeFile::Access::shared);
            if (!written) {
                Logger::shared().error(QStringLiteral("Failed to finalize auto-save image ") + path + QStringLiteral(": ") + written.error());
                tell(written.error());
                return;
            }
            Logger::shared().info(QStringLiteral("Auto-saved copy to: ") + path);
            Logger::shared().info(QStringLiteral("Auto-saved screenshot to disk"));
            tell(std::nullopt);
        });
    });
}
