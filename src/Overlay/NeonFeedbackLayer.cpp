/*
 * Puts a coloured border on a view and restores the earlier one when the highlights end. A map
 * shared by all calls keeps each view's original border and a count of open show calls, so show
 * and hide must be paired; flash pairs them with a timer. chooseHighlightColor samples an image's
 * rim to pick red or yellow.
 */
#include "Overlay/NeonFeedbackLayer.h"

#include <QHash>
#include <QTimer>

namespace {

struct Saved {
    NeonFeedbackLayer::Border border;
    int depth = 0;
    QMetaObject::Connection viewGone;
};

QHash<const QObject*, Saved>& savedBorders()
{
    static QHash<const QObject*, Saved> saved;
    return saved;
}

bool isStrongRed(QRgb pixel)
{
    // Red must exceed 120 and be more than 1.3 times both other channels: at red 200, green and
    // blue may each reach 153.
    const int r = qRed(pixel);
    return r > 120 && qGreen(pixel) * 1.3 < r && qBlue(pixel) * 1.3 < r;
}

}  // namespace

void NeonFeedbackLayer::show(Target& target, std::optional<QColor> color, double borderWidth)
{
    QObject* view = target.view();
    if (!view)
        return;
    auto& saved = savedBorders();
    auto entry = saved.find(view);
    if (entry == saved.end()) {
        // Only the first show saves the border; a nested one would save the highlight instead of
        // the original.
        entry = saved.insert(view, Saved{target.border(), 0, {}});
        // A view that goes away with a highlight on must not leave an entry a
        // later view at the same address would inherit.
        entry->viewGone = QObject::connect(view, &QObject::destroyed, [view] { savedBorders().remove(view); });
    }
    ++entry->depth;
    // The newest colour and width win, and an inner hide doesn't bring the outer highlight's look
    // back.
    target.setBorder(Border{color.value_or(target.highlightColor()), borderWidth});
}

void NeonFeedbackLayer::hide(Target& target)
{
    QObject* view = target.view();
    auto& saved = savedBorders();
    const auto entry = saved.find(view);
    // A hide without a matching show changes nothing.
    if (!view || entry == saved.end())
        return;
    if (--entry->depth > 0)
        return;
    // Copied out first, because erasing the entry invalidates the iterator.
    const Border original = entry->border;
    // Without this, each new round of highlights would leave another handler connected to the
    // view.
    QObject::disconnect(entry->viewGone);
    saved.erase(entry);
    target.setBorder(original);
}

void NeonFeedbackLayer::flash(std::shared_ptr<Target> target, std::optional<QColor> color, double duration,
                              double borderWidth)
{
    if (!target || !target->view())
        return;
    show(*target, color, borderWidth);
    // The view is the timer's context, so nothing fires once it is gone; the captured pointer
    // keeps the target alive until then.
    QTimer::singleShot(int(duration * 1000), target->view(), [target] { hide(*target); });
}

int NeonFeedbackLayer::activeHighlights(const QObject* view)
{
    // value() gives a default entry for an unknown view, so the answer is 0 and nothing is
    // inserted.
    return savedBorders().value(view).depth;
}

QColor NeonFeedbackLayer::chooseHighlightColor(const QImage& image)
{
    // 64-bit sides keep the product below from overflowing.
    const qint64 w = image.width();
    const qint64 h = image.height();
    if (w < 1 || h < 1 || w * h >= 10'000'000)
        return systemRed();
    const QImage rgb = image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (rgb.isNull())
        return systemRed();
    // The four corners and the middle of each side. In a tiny image these coincide, so a single
    // pixel is counted eight times.
    const int samples[8][2] = {{0, 0},         {int(w - 1), 0},         {0, int(h - 1)},     {int(w - 1), int(h - 1)},
                               {int(w / 2), 0}, {int(w / 2), int(h - 1)}, {0, int(h / 2)},     {int(w - 1), int(h / 2)}};
    int red = 0;
    for (const auto& s : samples) {
        // The premultiplied bytes as stored; alpha is not looked at.
        if (isStrongRed(reinterpret_cast<const QRgb*>(rgb.constScanLine(s[1]))[s[0]]))
            ++red;
    }
    // Half of the eight samples is enough: three strong reds still give red, four give yellow.
    return red < 4 ? systemRed() : systemYellow();
}
