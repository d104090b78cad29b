#pragma once

#include "Platform/GlobalGeometry.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>
#include <optional>

class Desktop;
class ImagePreviewView;
class QWidget;

// A small floating window that previews an image (a frame of a display
// stream, a crop). It stays above other windows, has no taskbar entry, and
// lives as long as its controller: closing it only hides it.
class PreviewWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{320, 200};

    explicit PreviewWindowController(QSize initialSize = defaultSize, Desktop* desktop = nullptr,
                                     QObject* parent = nullptr);
    ~PreviewWindowController() override;

    // Nothing clears the preview.
    void setPreviewImage(std::optional<QImage> image);

    // Puts the window's top-left corner at `topLeft` (global points), shows it
    // in front and gives it the keyboard focus.
    void show(GlobalPoint topLeft);
    void hide();

    QWidget* window() const { return window_.get(); }
    ImagePreviewView* previewView() const { return previewView_; }

private:
    Desktop& desktop() const;

    Desktop* desktop_;
    std::unique_ptr<QWidget> window_;
    ImagePreviewView* previewView_ = nullptr;  // owned by window_
};
