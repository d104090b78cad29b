// The commands a capture's context menu sends about that capture: each finds
// the capture in its item, calls the capture's own operation or the service
// that does the work, and adds the feedback that belongs to the command.
#include "UI/ContextMenuBuilder.h"

#include "Core/AppSettings.h"
#include "Core/AuditLogger.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Export/ExportManager.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "Platform/Alert.h"
#include "Platform/MailComposer.h"
#include "Platform/SafeFile.h"
#include "Platform/SoundPlayer.h"
#include "Platform/XdgPaths.h"
#include "Utilities/SmartRestoreManager.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMenu>

namespace {

// Null when the capture was destroyed after the menu was built, since the item holds it through a
// QPointer, and also when the object is not an OverlayWindow. The commands test for this and then
// do nothing.
OverlayWindow* captureIn(const ContextMenuItemData& data)
{
    return qobject_cast<OverlayWindow*>(data.overlay.data());
}

// The capture, for items that carry it and nothing else.
OverlayWindow* captureAlone(const ContextMenuItemData& data)
{
    // An item that also carries a value, such as an opacity, gives null here, so a command using
    // this helper ignores it. Commands that expect a value use captureIn and read the value
    // themselves.
    return std::holds_alternative<std::monostate>(data.value) ? captureIn(data) : nullptr;
}

}  // namespace

// Links the selector strings that the menu builder stores on its items to the handlers. The two
// sides meet only through the text, so renaming a selector here means renaming it there too. The
// table is built on the first call and shared afterwards.
const QHash<QString, ContextMenuBuilder::Action>& ContextMenuBuilder::actionTable()
{
    static const QHash<QString, Action> table{
        {"saveScreenshot:", &saveScreenshot},
        {"copyImage:", &copyImage},
        {"selectText:", &selectText},
        {"closeScreenshot:", &closeScreenshot},
        {"hideScreenshot:", &hideScreenshot},
        {"cropScreenshot:", &cropScreenshot},
        {"toggleLockScreenshot:", &toggleLockScreenshot},
        {"toggleLockToDisplay:", &toggleLockToDisplay},
        {"setOpacity:", &setOpacity},
        {"toggleGhostMode:", &toggleGhostMode},
        {"toggleLoupe:", &toggleLoupe},
        {"toggleColorPicker:", &toggleColorPicker},
        {"toggleGrayscale:", &toggleGrayscale},
        {"toggleRuler:", &toggleRuler},
        {"shareScreenshot:", &shareScreenshot},
        {"togglePin:", &togglePin},
        {"unpinFromAll:", &unpinFromAll},
        {"setMagnification:", &setMagnification},
        {"selectNoTool:", &selectNoTool},
        {"calculateEraserAction:", &calculateEraserAction},
        {"selectPen:", &selectPen},
        {"selectHighlighter:", &selectHighlighter},
        {"selectEraser:", &selectEraser},
        {"selectTextTool:", &selectTextTool},
        {"selectBlur:", &selectBlur},
        {"setPenColor:", &setPenColor},
        {"setPenSize:", &setPenSize},
        {"setHighlighterColor:", &setHighlighterColor},
        {"setHighlighterSize:", &setHighlighterSize},
        {"setTextColor:", &setTextColor},
        {"setTextSize:", &setTextSize},
        {"setBlurLevel:", &setBlurLevel},
        {"setEraserSize:", &setEraserSize},
        {"setZoom:", &setZoom},
        {"setTool:", &setTool},
    };
    return table;
}

void ContextMenuBuilder::perform(const QString& selector, const ContextMenuItemData& data)
{
    // An unknown or empty selector finds an empty Action and is ignored without a message; a
    // misspelt name therefore shows up as a menu item that does nothing.
    if (const Action action = actionTable().value(selector))
        action(data);
}

void ContextMenuBuilder::perform(const QAction* action)
{
    // A null action, or one without a selector such as a submenu heading, yields an empty selector
    // and ends in the same silent no-op.
    perform(selector(action), itemData(action));
}

void ContextMenuBuilder::saveScreenshot(const ContextMenuItemData& data)
{
    if (OverlayWindow* overlay = captureAlone(data))
        ExportManager::shared().saveOverlay(overlay, [](ExportManager::SaveOutcome) {});
}

void ContextMenuBuilder::copyImage(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    // The callback may outlive the capture, so it holds a guarded pointer for the feedback and a
    // copy of the id for the audit entry. The copy is then logged even if the capture has been
    // closed meanwhile.
    QPointer<OverlayWindow> target(overlay);
    const QUuid id = overlay->metadata().id;
    ExportManager::shared().copyOverlayToClipboard(overlay, [target, id](bool copied) {
        // A copy that did not reach the clipboard has told the user why; the
        // confirmation, sound and audit entry would claim the opposite.
        if (!copied)
            return;
        if (AppSettings::shared().playSoundsEnabled())
            SoundPlayer::shared().play(QStringLiteral("Glass"));
        if (target)
            target->showCopiedFeedback();
        AuditLogger::shared().logCopy(id);
    });
}

void ContextMenuBuilder::selectText(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    // Refused before anything changes: the other captures keep their modes.
    if (!OverlayWindow::textRecognitionAllowed())
        return;
    // The other captures leave crop and text selection before this one enters its own mode, so
    // that the two modes are in use on one capture at a time.
    OverlayWindow::endCropAndTextSelectionOfOthers(overlay);
    overlay->showTextSelection();
}

void ContextMenuBuilder::cropScreenshot(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    // As for text selection, the other captures are cleared first; this one is passed in as the
    // exception.
    OverlayWindow::endCropAndTextSelectionOfOthers(overlay);
    overlay->startCropMode();
}

void ContextMenuBuilder::closeScreenshot(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    // The capture is not closed here: the request goes to its delegate, which decides what closing
    // involves. With no delegate the command has no effect.
    if (OverlayWindowDelegate* owner = overlay->overlayDelegate())
        owner->overlayWindowDidRequestClose(overlay);
}

void ContextMenuBuilder::hideScreenshot(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    // Hidden before the delegate is told, so the delegate finds the capture already off the
    // screen.
    overlay->hide();
    if (OverlayWindowDelegate* owner = overlay->overlayDelegate())
        owner->overlayWindowWasHidden(overlay);
}

void ContextMenuBuilder::toggleLockScreenshot(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    // The state is read again below to tell which way the toggle went; unlocking stays silent.
    overlay->setLocked(!overlay->isLocked());
    // Locking is always heard, whatever the sounds preference says.
    if (overlay->isLocked())
        SoundPlayer::shared().play(QStringLiteral("Tink"));
}

void ContextMenuBuilder::toggleLockToDisplay(const ContextMenuItemData& data)
{
    if (OverlayWindow* overlay = captureAlone(data))
        overlay->setLockToDisplay(!overlay->lockToDisplay());
}

void ContextMenuBuilder::setOpacity(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureIn(data);
    // The item carries a double beside the capture, which is why captureIn is used: captureAlone
    // would refuse it. A value of another type gives a null pointer and leaves the opacity alone.
    const double* opacity = data.get<double>();
    if (overlay && opacity)
        overlay->setWindowOpacity(*opacity);
}

void ContextMenuBuilder::toggleGhostMode(const ContextMenuItemData& data)
{
    if (OverlayWindow* overlay = captureAlone(data))
        overlay->setGhostMode(!overlay->isGhostMode());
}

// One loupe at a time: the item closes whichever capture shows one, and only
// opens this capture's when none was open.
void ContextMenuBuilder::toggleLoupe(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    for (OverlayWindow* any : OverlayWindow::allOverlays()) {
        if (any->isLoupeActive()) {
            any->toggleLoupe();
            return;
        }
    }
    overlay->toggleLoupe();
}

void ContextMenuBuilder::toggleColorPicker(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    // Follows the loupe's rule: a picker open on any capture is closed and the command stops
    // there, so choosing the item on capture B while A has the picker closes A's and opens none on
    // B.
    for (OverlayWindow* any : OverlayWindow::allOverlays()) {
        if (any->isColorPickerMode) {
            any->toggleColorPicker();
            return;
        }
    }
    overlay->toggleColorPicker();
}

void ContextMenuBuilder::toggleGrayscale(const ContextMenuItemData& data)
{
    if (OverlayWindow* overlay = captureAlone(data))
        overlay->toggleGrayscale();
}

void ContextMenuBuilder::toggleRuler(const ContextMenuItemData& data)
{
    if (OverlayWindow* overlay = captureAlone(data))
        overlay->toggleRuler();
}

void ContextMenuBuilder::setMagnification(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureIn(data);
    // The level travels as an int, 3, 5 or 10 from the menu, and is widened only here. Storing it
    // as a double in the menu would make this lookup fail.
    const int* level = data.get<int>();
    if (overlay && level)
        overlay->setMagnification(double(*level));
}

// Sharing here is a menu of our own under the capture; its one way out is a
// new e-mail with the annotated capture attached.
void ContextMenuBuilder::shareScreenshot(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    // Crop mode is ended and the annotations are brought up to date before the capture is
    // rendered; keep these steps ahead of renderFlattenedImage.
    overlay->endCropMode();
    overlay->updateMetadataAnnotations();
    QImage image = overlay->renderFlattenedImage();
    image.setDevicePixelRatio(1.0);  // one point per capture pixel
    OverlayContentView* view = overlay->overlayView();
    if (!view)
        return;
    auto* menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("shareMenu"));
    // Deletion waits for the event loop, because the chosen action's triggered signal may still be
    // on its way when the menu hides. Deleting the menu directly would take the action with it.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    QAction* email = menu->addAction(LanguageManager::shared().string("share_email"));
    // The lambda keeps its own QImage, so the mail gets the capture as it was when the menu
    // opened, even if it is changed or closed before the choice is made.
    QObject::connect(email, &QAction::triggered, email, [image] { emailImage(image); });
    // Opens at the lower left corner of the view and returns at once, so the menu has to live on
    // the heap.
    menu->popup(view->mapToGlobal(QPoint(0, view->height())));
}

QString ContextMenuBuilder::shareFolder()
{
    // Only names the folder; emailImage creates it when there is something to write.
    return XdgPaths::cacheHome() + QStringLiteral("/Pelloquin/Shared");
}

// Encodes the image as PNG, writes it to the share folder under a name made from the current time,
// and hands the mail composer the path.
void ContextMenuBuilder::emailImage(const QImage& image)
{
    const QString folder = shareFolder();
    const QString path = QDir(folder).filePath(ExportManager::defaultFileName(QDateTime::currentDateTime()) + ".png");
    const std::optional<QByteArray> png = ExportManager::imageData(image, ExportManager::Format::png);
    // The three steps fold into one Result, each tried only if the one before succeeded: a failed
    // encoding creates no folder, and *png is read only in the last branch, where it is known to
    // hold data.
    const Result<QString> written = !png ? Result<QString>::failure(QStringLiteral("the image could not be encoded"))
                                    : !XdgPaths::ensureUserOnlyDir(folder)
                                        ? Result<QString>::failure(QStringLiteral("the folder cannot be created"))
                                        : SafeFile::write(path, *png, SafeFile::Access::userOnly);
    if (!written) {
        Logger::shared().error(QStringLiteral("Could not write the shared capture to ") + path + QStringLiteral(": ") + written.error());
        return;
    }
    // Judged by what the mail program answers, not by its start: xdg-email
    // starts even where no mail program is set up, and then fails.
    MailMessage message;
    // The message holds a path and not the bytes, so the file must stay on disk after this
    // function returns.
    message.attachments = {path};
    MailComposer::shared().compose(message, [](bool taken) {
        if (taken)
            return;
        // Our own words: the crash offer's speak of a support address to
        // copy, which a share has none of.
        LanguageManager& language = LanguageManager::shared();
        Alert::shared().run({Alert::Style::Warning, language.string("share_email_failed"),
                             language.string("share_email_failed_msg"), {}});
    });
}

void ContextMenuBuilder::togglePin(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureIn(data);
    const QString* bundleID = data.get<QString>();
    if (!overlay || !bundleID)
        return;
    SmartRestoreManager& pins = SmartRestoreManager::shared();
    const QUuid id = overlay->metadata().id;
    // With a pin to application A only, choosing A removes that pin, while choosing B takes the
    // other branch and leaves A's pin to pinOverlay.
    if (pins.isPinned(id) && pins.getPinnedApps(id).contains(*bundleID))
        pins.unpinOverlay(id, *bundleID);
    else
        pins.pinOverlay(id, *bundleID);
}

void ContextMenuBuilder::unpinFromAll(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    const QUuid id = overlay->metadata().id;
    // The pins are cleared before the capture is shown again.
    SmartRestoreManager::shared().clearPins(id);
    // Smart restore may have hidden it while another application was in front.
    if (!overlay->isVisible()) {
        // Only a hidden capture is shown and raised; one already visible keeps its place among the
        // other windows.
        overlay->show();
        overlay->raise();
    }
    Logger::shared().info(QStringLiteral("Unpinned overlay ") + AuditLogger::idText(id) + QStringLiteral(" from all apps"));
}
