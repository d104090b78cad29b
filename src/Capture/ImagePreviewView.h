#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

// Shows an image pixel for pixel from its top-left corner, repainted only when
// a new image is handed over. Where the image does not reach, or with no
// image, the view shows its dark backdrop.
class ImagePreviewView : public QWidget {
    Q_OBJECT
public:
    explicit ImagePreviewView(QWidget* parent = nullptr);

    // Nothing clears the view.
    void setPreviewImage(std::optional<QImage> image);
    const std::optional<QImage>& previewImage() const { return image_; }

    static QColor backdropColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> image_;
};
