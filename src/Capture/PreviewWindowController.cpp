/*
 * Owns a floating tool window whose whole area is one ImagePreviewView. Images are passed straight
 * to that view, so they can be set while the window is hidden; show places the window through
 * Desktop.
 */
#include "Capture/PreviewWindowController.h"

#include "Capture/ImagePreviewView.h"
#include "Core/LanguageManager.h"
#include "Platform/Desktop.h"

#include <QVBoxLayout>
#include <QWidget>

PreviewWindowController::PreviewWindowController(QSize initialSize, Desktop* desktop, QObject* parent)
    : QObject(parent)
    , desktop_(desktop)
    , window_(std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                                     | Qt::WindowStaysOnTopHint))
{
    window_->setWindowTitle(LanguageManager::shared().string(QStringLiteral("preview_window_title")));
    window_->setObjectName(QStringLiteral("PreviewWindow"));
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    previewView_ = new ImagePreviewView(window_.get());
    layout->addWidget(previewView_);
    window_->resize(initialSize);
}

// Defined here because the unique_ptr needs the complete QWidget type to delete window_, and the
// header only declares it.
PreviewWindowController::~PreviewWindowController() = default;

Desktop& PreviewWindowController::desktop() const
{
    // Chosen on each call, so the shared desktop is not touched until a window is placed.
    return desktop_ ? *desktop_ : Desktop::shared();
}

void PreviewWindowController::setPreviewImage(std::optional<QImage> image)
{
    previewView_->setPreviewImage(std::move(image));
}

void PreviewWindowController::show(GlobalPoint topLeft)
{
    // Moved before it is shown, so it does not first appear elsewhere.
    desktop().moveFrameTopLeft(window_.get(), topLeft);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void PreviewWindowController::hide()
{
    window_->hide();
}
