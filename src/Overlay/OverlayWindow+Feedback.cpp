// Short visual feedback on a capture: the highlight border (while saving,
// when the user looks for the captures, with a copy) and the copied toast.
#include "Overlay/OverlayWindow.h"

#include "Core/LanguageManager.h"
#include "Overlay/NeonFeedbackLayer.h"
#include "Overlay/OverlayContentView.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

constexpr double highlightWidth = 6;

// The content view's border as the highlight sees it.
class ContentViewBorder : public NeonFeedbackLayer::Target {
public:
    // Both are held as QPointers, which turn null when the window or view is destroyed. A flash
    // still holding this target then reads an empty border, writes nothing and gets the system
    // red.
    explicit ContentViewBorder(OverlayWindow& window) : window_(&window), view_(window.overlayView()) {}
    QObject* view() const override { return view_.data(); }
    NeonFeedbackLayer::Border border() const override
    {
        return view_ ? NeonFeedbackLayer::Border{view_->borderColor(), view_->borderWidth()} : NeonFeedbackLayer::Border{};
    }
    void setBorder(const NeonFeedbackLayer::Border& border) override
    {
        if (view_)
            view_->setBorder(border.color, border.width);
    }
    QColor highlightColor() const override
    {
        return window_ ? window_->determineHighlightColor() : NeonFeedbackLayer::systemRed();
    }

private:
    QPointer<OverlayWindow> window_;
    QPointer<OverlayContentView> view_;
};

}  // namespace

void OverlayWindow::setSavingHighlight(bool on)
{
    // Each call wraps the same view in a new target, so nothing about the earlier border can be
    // carried in it from show to hide.
    ContentViewBorder border(*this);
    if (on)
        NeonFeedbackLayer::show(border, std::nullopt, highlightWidth);
    else
        NeonFeedbackLayer::hide(border);
}

QColor OverlayWindow::determineHighlightColor()
{
    // The colour is chosen from the image on the first call and then reused while the cache holds
    // a value.
    if (!cachedHighlightColor_)
        cachedHighlightColor_ = NeonFeedbackLayer::chooseHighlightColor(capturedImage_);
    return *cachedHighlightColor_;
}

void OverlayWindow::showCopiedFeedback()
{
    auto* toast = new QLabel(LanguageManager::shared().string(QStringLiteral("label_copied")), overlayView_);
    toast->setObjectName(QStringLiteral("CopiedToast"));
    QFont font = toast->font();
    font.setPixelSize(24);
    font.setBold(true);
    toast->setFont(font);
    toast->setAlignment(Qt::AlignCenter);
    toast->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgba(0, 0, 0, 153); "
                                        "border-radius: 8px; }"));
    // Read only after the font and style sheet are set, since both affect the size hint.
    const QSize fitted = toast->sizeHint();
    const QSizeF size(fitted.width() + 24, fitted.height() + 12);
    // View points count y upwards, so this is the lower-left corner and the height is added to
    // reach the top. A 104 x 42 toast in a 400 x 300 view has its origin at (148, 129) and its top
    // at 171.
    const QPointF viewOrigin((overlayView_->width() - size.width()) / 2, (overlayView_->height() - size.height()) / 2);
    const QPointF topLeft = overlayView_->toWidgetPoint(QPointF(viewOrigin.x(), viewOrigin.y() + size.height()));
    toast->setGeometry(QRectF(topLeft, size).toRect());
    toast->show();
    toast->raise();

    // Shared ownership lets the target outlive this function while the flash runs.
    NeonFeedbackLayer::flash(std::make_shared<ContentViewBorder>(*this), std::nullopt, 0.5, highlightWidth);

    // With the toast as context, the timer does nothing if the toast is destroyed first, for
    // instance along with its parent view.
    QTimer::singleShot(500, toast, [toast] {
        // Window opacity applies only to top-level widgets, so this child label fades through an
        // effect, which it then owns.
        auto* opacity = new QGraphicsOpacityEffect(toast);
        toast->setGraphicsEffect(opacity);
        auto* fade = new QPropertyAnimation(opacity, "opacity", toast);
        fade->setDuration(300);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        QObject::connect(fade, &QPropertyAnimation::finished, toast, &QObject::deleteLater);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
