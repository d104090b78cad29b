#pragma once

#include <QFont>
#include <QStringList>

#include <memory>
#include <optional>

#include "Platform/Layer.h"

class QTextDocument;

// A layer that draws one run of uniformly styled text from its top-left
// corner, like Core Animation's text layer: no wrapping unless asked, left
// aligned, clipped to the bounds unless asked to keep the text whole.
//
// Sizes are in points (one point = one logical pixel), fractional sizes
// included: a font size of 22.5 means 22.5 logical pixels tall type.
//
// The text is laid out as a text document, the way a text field lays out
// what is typed into it: a field set up with setUpDocument() at the same
// font, size, inset and width shows the same lines at the same places.
class TextLayer : public Layer {
public:
    TextLayer();
    ~TextLayer() override;

    // How lines break at the layer's width: at spaces (a longer word runs
    // on past the width), or at any character, as a text field that breaks
    // by character does.
    enum class Wrap { none, words, anywhere };

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The family, weight, style and underline of `font` are used; its size
    // is replaced by `pixelSize`.
    QFont font() const { return m_font; }
    double fontSize() const { return m_fontSize; }
    void setFont(const QFont& font, double pixelSize);
    QColor foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(const QColor& color) { m_foregroundColor = color; }
    bool isWrapped() const { return m_wrap != Wrap::none; }
    void setWrapped(bool wrapped) { setWrap(wrapped ? Wrap::words : Wrap::none); }
    void setWrap(Wrap wrap);
    // The room between the layer's edges and its text, on every side.
    double inset() const { return m_inset; }
    void setInset(double inset);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    // Kept whole, a text whose lines would run past the bounds less the
    // inset, or whose ink would run past the bounds, is set in smaller type
    // until all of it lies inside; otherwise what runs past is cut off.
    bool keepsWhole() const { return m_keepsWhole; }
    void setKeepsWhole(bool whole);

    // The lines the layer draws, without the spaces a line ends in.
    QStringList shownLines() const;

    // Lays `document` out as a text layer lays out its text: `font` at
    // `pixelSize`, `inset` from every edge of a box as wide as the
    // document's text width, lines broken by `wrap`. Every text is laid out
    // at one resolution, whatever it is drawn on: a painter at 2x, or an
    // image being saved, would otherwise find a letter more or less room on
    // a line than the field the text was typed in.
    static void setUpDocument(QTextDocument& document, const QFont& font, double pixelSize, double inset, Wrap wrap);
    // The size of the box that holds `text` laid out so, insets included:
    // as wide as its longest line without a width, else `width` wide.
    static QSizeF boxSize(const QString& text, const QFont& font, double pixelSize, double inset, Wrap wrap,
                          std::optional<double> width);
    // The text laid out without a width limit (lines break at line breaks).
    static QSizeF naturalSize(const QString& text, const QFont& font, double pixelSize);
    // The text laid out in a box `width` wide and unlimited height.
    static QRectF wrappedBounds(const QString& text, const QFont& font, double pixelSize, double width,
                                Wrap wrap = Wrap::words);

protected:
    void drawContents(QPainter& painter) const override;

private:
    const QTextDocument& laidOut() const;
    void layOut(double pixelSize) const;

    QString m_text;
    QFont m_font;
    double m_fontSize = 36;
    QColor m_foregroundColor = Qt::white;
    Wrap m_wrap = Wrap::none;
    double m_inset = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_keepsWhole = false;

    // The layout, made when first drawn after a change.
    mutable std::unique_ptr<QTextDocument> m_document;
    mutable bool m_documentCurrent = false;
    mutable QSizeF m_laidOutSize;
};
