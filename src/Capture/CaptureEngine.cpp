#include "Capture/CaptureEngine.h"

#include "Capture/LegacyCaptureEngine.h"
#include "Core/Logger.h"
#include "Platform/Desktop.h"
#include "Platform/ScreenGrabber.h"
#include "Utilities/PermissionManager.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

CaptureEngine::CaptureEngine()
    : permissions_(nullptr)
    , desktop_(nullptr)
    , grabber_(nullptr)
{
}

CaptureEngine::CaptureEngine(PermissionManager& permissions, const Desktop& desktop, ScreenGrabber& grabber)
    : permissions_(&permissions)
    , desktop_(&desktop)
    , grabber_(&grabber)
{
}

CaptureEngine::~CaptureEngine() = default;

void CaptureEngine::captureRegion(const GlobalRect& rect, DisplayID displayID, QObject* context, Completion done)
{
    PermissionManager& permissions = permissions_ ? *permissions_ : PermissionManager::shared();
    const Desktop& desktop = desktop_ ? *desktop_ : Desktop::shared();
    ScreenGrabber& grabber = grabber_ ? *grabber_ : ScreenGrabber::shared();
    // The screen list belongs to the GUI thread: read it now. Preparing the grab
    // only looks the display up; nothing is read from the screen until the
    // permission has been checked.
    const LegacyCaptureEngine::Target target = LegacyCaptureEngine::target(displayID, desktop, grabber);

    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([&permissions, rect, target, guard, done = std::move(done)] {
        Logger& log = Logger::shared();
        log.info(QStringLiteral("CaptureEngine.captureRegion called"));
        QElapsedTimer timer;
        timer.start();

        const CaptureResult<QImage> result = [&]() -> CaptureResult<QImage> {
            if (!permissions.hasScreenRecordingPermission()) {
                log.warning(QStringLiteral("Capture denied: missing screen recording permission"));
                return CaptureError::permissionDenied;
            }
            log.info(QStringLiteral("Using LegacyCaptureEngine (Static)"));
            CaptureResult<QImage> image = LegacyCaptureEngine::captureRegion(rect, target);
            if (image)
                log.info(QStringLiteral("Capture completed in ")
                         + QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1) + QStringLiteral("ms"));
            return image;
        }();

        QObject* receiver = guard.data();
        if (!receiver || !done)
            return;
        // A queued call on a context deleted before it runs is dropped by Qt.
        QMetaObject::invokeMethod(receiver, [done, result] { done(result); }, Qt::QueuedConnection);
    });
}

void CaptureEngine::captureFullScreen(DisplayID displayID, QObject* context, Completion done)
{
    const Desktop& desktop = desktop_ ? *desktop_ : Desktop::shared();
    const std::optional<DesktopScreen> screen = desktop.screenFor(displayID);
    // An unknown display has no bounds; captureRegion() then reports it as not found.
    captureRegion(screen ? screen->frame : GlobalRect(), displayID, context, std::move(done));
}
