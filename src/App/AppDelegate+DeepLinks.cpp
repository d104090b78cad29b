#include "App/AppDelegate.h"

#include "Utilities/PermissionRecoveryCoordinator.h"

// Links reach the running program from its command line or from a later start
// (see PelloquinApp); there is no event handler to register on this desktop.
void AppDelegate::configureDeepLinkHandling() {}

DeepLinkContext AppDelegate::makeDeepLinkContext()
{
    QPointer<AppDelegate> self(this);
    return DeepLinkContext{
        [self] {
            if (self)
                self->startNewCapture(0);
        },
        [self](double seconds) {
            if (self)
                self->startNewCapture(seconds);
        },
        [self] {
            if (self)
                self->openSettings();
        },
        [self] {
            if (!self)
                return;
            self->permissionRecoveryCoordinator->recoverScreenRecordingPermission(
                60,
                [self] {
                    if (self)
                        self->startNewCapture(0);
                },
                [] {});
        },
    };
}

void AppDelegate::handleDeepLink(const QString& link)
{
    deepLinkRouter.handle(link, makeDeepLinkContext());
}
