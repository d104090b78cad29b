#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;
class TextRecognizer;

// What a capture hands to whoever builds its text-selection view. The view
// itself lives with the other windows of the interface, above the overlay, so
// the overlay asks for one through this factory, which that layer installs at
// start-up with `OverlayWindow::setTextSelectionViewFactory()`.
struct TextSelectionViewRequest {
    QRect frame;  // in the parent's coordinates: the whole content view
    QImage image;
    std::function<void(const QString&)> onComplete;
    std::function<void()> onCancel;
    QWidget* parent = nullptr;
    TextRecognizer* recognizer = nullptr;  // null: the program-wide recognizer
};

// Returns the new view, already a child of `request.parent`.
using TextSelectionViewFactory = std::function<QWidget*(const TextSelectionViewRequest& request)>;
