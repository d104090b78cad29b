#include "Capture/CaptureEngine.h"

#include "Capture/LegacyCaptureEngine.h"
#include "Core/Logger.h"
#include "Platform/Desktop.h"
#include "Platform/ScreenGrabber.h"
#include "Utilities/PermissionManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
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

        // Hands the answer to the caller's context, on its thread; a queued
        // call on a context deleted before it runs is dropped by Qt.
        const auto answer = [guard, done](const CaptureResult<QImage>& result) {
            QObject* receiver = guard.data();
            if (!receiver || !done)
                return;
            if (receiver->thread() == QThread::currentThread())
                done(result);
            else
                QMetaObject::invokeMethod(receiver, [done, result] { done(result); }, Qt::QueuedConnection);
        };

        if (!permissions.hasScreenRecordingPermission()) {
            log.warning(QStringLiteral("Capture denied: missing screen recording permission"));
            answer(CaptureError::permissionDenied);
            return;
        }
        log.info(QStringLiteral("Using LegacyCaptureEngine (Static)"));
        // The screen is read through the GUI thread's connection to the X
        // server, which is not to be used from a pool thread: the grab and
        // its crop go there.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [rect, target, timer, answer] {
                CaptureResult<QImage> image = LegacyCaptureEngine::captureRegion(rect, target);
                if (image)
                    Logger::shared().info(QStringLiteral("Capture completed in ")
                                          + QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1)
                                          + QStringLiteral("ms"));
                answer(image);
            },
            Qt::QueuedConnection);
    });
}

void CaptureEngine::captureFullScreen(DisplayID displayID, QObject* context, Completion done)
{
    const Desktop& desktop = desktop_ ? *desktop_ : Desktop::shared();
    const std::optional<DesktopScreen> screen = desktop.screenFor(displayID);
    // An unknown display has no bounds; captureRegion() then reports it as not found.
    captureRegion(screen ? screen->frame : GlobalRect(), displayID, context, std::move(done));
}
