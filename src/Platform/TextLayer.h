#pragma once

#include <QFont>
#include <QStringList>

#include <optional>

#include "Platform/Layer.h"

class QPaintDevice;

// A layer that draws one run of uniformly styled text from its top-left
// corner, like Core Animation's text layer: no wrapping unless asked, left
// aligned, clipped to the bounds.
//
// Sizes are in points (one point = one logical pixel), fractional sizes
// included: a font size of 22.5 means 22.5 logical pixels tall type.
class TextLayer : public Layer {
public:
    // How lines break at the layer's width: at spaces (a longer word runs
    // on past the width), or at any character, as a text field that breaks
    // by character does.
    enum class Wrap { none, words, anywhere };

    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    // The family, weight, style and underline of `font` are used; its size
    // is replaced by `pixelSize`.
    QFont font() const { return m_font; }
    double fontSize() const { return m_fontSize; }
    void setFont(const QFont& font, double pixelSize);
    QColor foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(const QColor& color) { m_foregroundColor = color; }
    bool isWrapped() const { return m_wrap != Wrap::none; }
    void setWrapped(bool wrapped) { m_wrap = wrapped ? Wrap::words : Wrap::none; }
    void setWrap(Wrap wrap) { m_wrap = wrap; }
    // Where lines break, when narrower than the layer (none: at its width).
    void setWrapWidth(std::optional<double> width) { m_wrapWidth = width; }
    // The lines the layer draws.
    QStringList shownLines() const;
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

    // `font` at `pixelSize` logical pixels for drawing on `device`.
    static QFont sizedFont(const QFont& font, double pixelSize, const QPaintDevice* device);
    // The text laid out without a width limit (lines break at line breaks).
    static QSizeF naturalSize(const QString& text, const QFont& font, double pixelSize);
    // The text laid out in a box `width` wide and unlimited height.
    static QRectF wrappedBounds(const QString& text, const QFont& font, double pixelSize, double width,
                                Wrap wrap = Wrap::words);
    // The lines of `text` in a box `width` wide, without the spaces a line
    // ends in: the one rule the layer measures and draws by, so a text
    // breaks alike on the screen at any scale and in a saved image.
    static QStringList lines(const QString& text, const QFont& font, double pixelSize, double width, Wrap wrap);

protected:
    void drawContents(QPainter& painter) const override;

private:
    QString m_text;
    QFont m_font;
    double m_fontSize = 36;
    QColor m_foregroundColor = Qt::white;
    Wrap m_wrap = Wrap::none;
    std::optional<double> m_wrapWidth;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};
