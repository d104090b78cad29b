/*
 * Lays out one text in a cached QTextDocument, paints it, and measures other texts by the same
 * rules without a layer. The setters here only store a value and mark the layout stale; laidOut()
 * rebuilds it when next asked, also after a change in the bounds' size. shownLines() and
 * drawContents() both read that one document, so they agree on the line breaks. All layouts,
 * measured or drawn, go through setUpDocument().
 */
#include "Platform/TextLayer.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

QTextOption::WrapMode wrapMode(TextLayer::Wrap wrap)
{
    switch (wrap) {
    case TextLayer::Wrap::none: return QTextOption::NoWrap;
    case TextLayer::Wrap::words: return QTextOption::WordWrap;
    case TextLayer::Wrap::anywhere: return QTextOption::WrapAnywhere;
    }
    return QTextOption::NoWrap;
}

// 96 dots per inch, a point of type one logical pixel.
QPaintDevice* measuringDevice()
{
    // 3780 dots per metre times 0.0254 is 96.01, which the image reports as a whole 96 dots per
    // inch. The image is static, so the pointer stays good for the documents that hold it.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

// `font` at `pixelSize` logical pixels on `device`.
QFont sizedFont(const QFont& font, double pixelSize, const QPaintDevice* device)
{
    QFont sized = font;
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    // At 96 dots per inch, 22.5 pixels become 22.5 * 72 / 96 = 16.875 points. Points are used
    // because QFont takes pixel sizes only as whole numbers; the lower limit is there because it
    // refuses a size of zero or less.
    sized.setPointSizeF(std::max(0.01, pixelSize * 72.0 / dpi));
    return sized;
}

QString withoutTrailingSpaces(QString line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    line.truncate(end);
    return line;
}

// Where the letters of a laid-out document put ink, from their outlines
// (underlines included), in the document's coordinates.
QRectF inkBounds(const QTextDocument& document)
{
    QRectF ink;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        // Glyph positions count from their block's layout, so the block's own place is added to
        // reach document coordinates.
        const QPointF origin = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            for (const QGlyphRun& run : line.glyphRuns()) {
                const QRawFont font = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                    const QRectF outline = font.pathForGlyph(glyphs.at(g)).boundingRect();
                    // A space has an empty outline and so adds no ink.
                    if (!outline.isEmpty())
                        ink |= outline.translated(origin + positions.at(g));
                }
                if (run.underline()) {
                    const QRectF text = line.naturalTextRect();
                    // An underline counts as the whole strip from the baseline down through the
                    // descent: with the line at 0, an ascent of 18 and a descent of 5, it covers
                    // 18 to 23.
                    ink |= QRectF(origin.x() + text.left(), origin.y() + line.y() + line.ascent(), text.width(),
                                  line.descent());
                }
            }
        }
    }
    return ink;
}

// Whether `document`, laid out, lies inside a box of `size`: its lines
// within the box less the document's margins, and the ink of its letters
// short of the box's right and bottom edges. (Smaller type, set from the
// same corner, cannot pull a letter leaning past the left edge back in.)
bool fitsInside(const QTextDocument& document, const QSizeF& size)
{
    constexpr double slack = 1e-6;
    // The slack keeps rounding from failing a text that fits exactly. The outlines, slower to
    // gather, are looked at only once the lines fit.
    if (document.size().height() > size.height() + slack || document.idealWidth() > size.width() + slack)
        return false;
    const QRectF ink = inkBounds(document);
    // Ink may enter the margin but not leave the box: at width 100 and margin 10, lines end by 90
    // while a slanted letter may lean as far as 100. Without ink, as with spaces only, the lines
    // alone decide.
    return ink.isEmpty() || (ink.right() <= size.width() + slack && ink.bottom() <= size.height() + slack);
}

}  // namespace

// Both are defined here because the header only declares QTextDocument, and the unique_ptr needs
// the full type to delete it.
TextLayer::TextLayer() = default;
TextLayer::~TextLayer() = default;

void TextLayer::setText(const QString& text)
{
    m_text = text;
    m_documentCurrent = false;
}

void TextLayer::setFont(const QFont& font, double pixelSize)
{
    m_font = font;
    m_fontSize = pixelSize;
    m_documentCurrent = false;
}

void TextLayer::setWrap(Wrap wrap)
{
    m_wrap = wrap;
    m_documentCurrent = false;
}

void TextLayer::setInset(double inset)
{
    m_inset = inset;
    m_documentCurrent = false;
}

void TextLayer::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_documentCurrent = false;
}

void TextLayer::setKeepsWhole(bool whole)
{
    m_keepsWhole = whole;
    m_documentCurrent = false;
}

void TextLayer::setUpDocument(QTextDocument& document, const QFont& font, double pixelSize, double inset, Wrap wrap)
{
    // This must be the device sizedFont() is given below, or the points would turn back into a
    // different number of pixels.
    document.documentLayout()->setPaintDevice(measuringDevice());
    document.setDefaultFont(sizedFont(font, pixelSize, measuringDevice()));
    document.setDocumentMargin(inset);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(wrapMode(wrap));
    document.setDefaultTextOption(option);
}

QSizeF TextLayer::boxSize(const QString& text, const QFont& font, double pixelSize, double inset, Wrap wrap,
                          std::optional<double> width)
{
    QTextDocument document;
    setUpDocument(document, font, pixelSize, inset, width ? wrap : Wrap::none);
    document.setPlainText(text);
    if (width) {
        // QTextDocument takes a negative text width as no limit at all, hence the clamp to zero.
        document.setTextWidth(std::max(0.0, *width));
        return QSizeF(*width, document.size().height());
    }
    return QSizeF(document.idealWidth(), document.size().height());
}

QSizeF TextLayer::naturalSize(const QString& text, const QFont& font, double pixelSize)
{
    return boxSize(text, font, pixelSize, 0, Wrap::none, std::nullopt);
}

QRectF TextLayer::wrappedBounds(const QString& text, const QFont& font, double pixelSize, double width, Wrap wrap)
{
    QTextDocument document;
    setUpDocument(document, font, pixelSize, 0, wrap);
    document.setPlainText(text);
    document.setTextWidth(std::max(0.0, width));
    // An empty text still has the height of one line, but is given no width.
    return QRectF(0, 0, text.isEmpty() ? 0.0 : document.idealWidth(), document.size().height());
}

void TextLayer::layOut(double pixelSize) const
{
    setUpDocument(*m_document, m_font, pixelSize, m_inset, m_wrap);
    // Alignment is added after setUpDocument(), which leaves it alone, and is measured against the
    // text width set below.
    QTextOption option = m_document->defaultTextOption();
    option.setAlignment(m_alignment);
    m_document->setDefaultTextOption(option);
    m_document->setPlainText(m_text);
    m_document->setTextWidth(m_laidOutSize.width());
    m_document->size();  // lays it out
}

// Type that does not fit its box at its size is set smaller, in the same
// box, until it does: the largest size that fits, narrowed down by halves.
// Lines may break elsewhere than at the full size, but every one shows whole.
const QTextDocument& TextLayer::laidOut() const
{
    if (!m_document)
        m_document = std::make_unique<QTextDocument>();
    const QSizeF box = bounds().size();
    if (m_documentCurrent && box == m_laidOutSize)
        return *m_document;
    m_documentCurrent = true;
    // Stored before layOut(), which takes its text width from it.
    m_laidOutSize = box;
    layOut(m_fontSize);
    if (!m_keepsWhole || fitsInside(*m_document, box))
        return *m_document;
    // Both are shares of the full size, which has just failed. The first try is 0.525, and twelve
    // halvings leave a gap of 0.95 / 4096, about 0.0002. Where no try fits, the type ends at 0.05:
    // 1.8 pixels for a size of 36.
    double fits = 0.05;
    double fitsNot = 1;
    for (int step = 0; step < 12; ++step) {
        const double middle = (fits + fitsNot) / 2;
        layOut(m_fontSize * middle);
        (fitsInside(*m_document, box) ? fits : fitsNot) = middle;
    }
    // The last try may have been one that did not fit, so the best size is laid out again.
    layOut(m_fontSize * fits);
    return *m_document;
}

QStringList TextLayer::shownLines() const
{
    const QTextDocument& document = laidOut();
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) {
            // A block without lines still gives an entry, so the lines after it keep their places.
            lines << QString();
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << withoutTrailingSpaces(block.text().mid(line.textStart(), line.textLength()));
        }
    }
    return lines;
}

void TextLayer::drawContents(QPainter& painter) const
{
    if (m_text.isEmpty())
        return;
    const QRectF box = bounds();
    const QTextDocument& document = laidOut();
    painter.save();
    unflip(painter, box);
    // Text kept whole is not clipped, so a letter leaning past the left edge, which shrinking
    // cannot cure, still shows.
    if (!m_keepsWhole)
        painter.setClipRect(QRectF(QPointF(0, 0), box.size()), Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    // The colour is handed over at each painting, so changing it needs no new layout.
    context.palette.setColor(QPalette::Text, m_foregroundColor);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}
