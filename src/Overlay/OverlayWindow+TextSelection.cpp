// Selecting recognised text on the capture: the selection view lies over the
// content view, and what the user copies out of it goes to the clipboard and
// the audit log.
#include "Overlay/OverlayWindow.h"

#include "Core/AuditLogger.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/RecognizedTextCopier.h"
#include "Platform/Alert.h"
#include "Utilities/MDMManager.h"

#include <QEvent>
#include <QPointer>

namespace {

// Keeps a selection view covering its content view through every zoom.
class FollowsParentSize : public QObject {
public:
    explicit FollowsParentSize(QWidget* view) : QObject(view), view_(view) { view->parentWidget()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == view_->parentWidget())
            view_->setGeometry(view_->parentWidget()->rect());
        return false;
    }

private:
    QWidget* view_;
};

// The views we laid over a content view carry this name.
const QString selectionViewName = QStringLiteral("textSelectionView");

TextSelectionViewFactory& installedFactory()
{
    static TextSelectionViewFactory factory;
    return factory;
}

QList<QWidget*> selectionViews(QWidget* contentView)
{
    if (!contentView)
        return {};
    return contentView->findChildren<QWidget*>(selectionViewName, Qt::FindDirectChildrenOnly);
}

}  // namespace

bool OverlayWindow::textRecognitionAllowed()
{
    if (MDMManager::shared().isActionAllowed(MDMManager::MDMAction::ocr))
        return true;
    LanguageManager& language = LanguageManager::shared();
    Alert::shared().run({Alert::Style::Informational, language.string("alert_ocr_disabled_title"),
                         language.string("alert_ocr_disabled"), {}});
    return false;
}

bool OverlayWindow::showTextSelection()
{
    // The hotkey and the Tools menu reach here without the context menu's
    // check, and the administrator's switch must hold on every road.
    if (!textRecognitionAllowed())
        return false;
    const TextSelectionViewFactory& factory = installedFactory();
    if (!factory) {
        Logger::shared().error(QStringLiteral("Text selection requested but no selection view is installed"));
        return false;
    }
    hideTextSelection();
    QPointer<OverlayWindow> self(this);
    TextSelectionViewRequest request;
    request.frame = overlayView_->rect();
    request.image = capturedImage_;
    request.onComplete = [self](const QString& text) {
        if (self)
            self->handleTextSelectionComplete(text);
    };
    request.onCancel = [self] {
        if (self)
            self->hideTextSelection();
    };
    request.parent = overlayView_;
    request.recognizer = environment_.textRecognizer;
    QWidget* view = factory(request);
    if (!view)
        return false;
    view->setObjectName(selectionViewName);
    new FollowsParentSize(view);
    view->raise();
    view->show();
    // Escape and Return work at once: the capture takes the keyboard (it may
    // have been opened by a hotkey pressed in another program) and the view has it.
    activateWindow();
    view->setFocus(Qt::OtherFocusReason);
    return true;
}

void OverlayWindow::endCropAndTextSelectionOfOthers(OverlayWindow* keep)
{
    for (OverlayWindow* other : allOverlays()) {
        if (other == keep)
            continue;
        other->endCropMode();
        other->hideTextSelection();
    }
}

void OverlayWindow::hideTextSelection()
{
    for (QWidget* view : selectionViews(overlayView_)) {
        // The view may be calling us from one of its own buttons or keys, so
        // it is taken out now and deleted once that call has returned.
        view->hide();
        view->setParent(nullptr);
        view->deleteLater();
    }
}

void OverlayWindow::handleTextSelectionComplete(const QString& text)
{
    RecognizedTextCopier::copy(text, metadata_.id, AuditLogger::shared());
    hideTextSelection();
}

QWidget* OverlayWindow::textSelectionView() const
{
    const QList<QWidget*> views = selectionViews(overlayView_);
    return views.isEmpty() ? nullptr : views.first();
}

void OverlayWindow::setTextSelectionViewFactory(TextSelectionViewFactory factory)
{
    installedFactory() = std::move(factory);
}
