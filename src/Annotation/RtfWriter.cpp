/*
 * Writes a QTextDocument as RTF in two passes over its blocks. The first collects the distinct
 * font families and colours, which become the tables at the head. The second writes each block's
 * indents and tab stops, then one group for each stretch of equally formatted text. Runs name
 * their font and colour by position in those lists, so both passes must go through familyOf() and
 * colorOf() and the lists must not change between them.
 */
#include "Annotation/RtfWriter.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>

namespace {

QString familyOf(const QTextCharFormat& format)
{
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// A pixel size wins over a point size; with neither, no \fs is written and the reader sets no
// size.
std::optional<double> sizeOf(const QTextCharFormat& format)
{
    if (format.hasProperty(QTextFormat::FontPixelSize))
        return format.intProperty(QTextFormat::FontPixelSize);
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        return format.fontPointSize();
    return std::nullopt;
}

// No result means the automatic colour: the run then gets no \cf.
std::optional<QColor> colorOf(const QTextCharFormat& format)
{
    if (!format.hasProperty(QTextFormat::ForegroundBrush) || format.foreground().style() == Qt::NoBrush)
        return std::nullopt;
    return format.foreground().color();
}

// Twentieths of a unit, rounded to the nearest: 20 gives 400, which the reader divides back to
// 20.0.
int twips(double points)
{
    return int(std::lround(points * 20.0));
}

// Everything outside printable ASCII as \uN (signed 16-bit, as RTF has it)
// with "?" for readers that cannot show it; RTF's own characters escaped.
void appendText(QByteArray& out, const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The space ends the control word and is not text; without it, a following "le" would
            // be read as part of the word.
            out += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
}

}  // namespace

QByteArray RtfWriter::write(const QTextDocument& document)
{
    // Tables first: every family and colour the runs use.
    QStringList fonts;
    QList<QRgb> colors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const QString family = familyOf(format);
            if (!family.isEmpty() && !fonts.contains(family))
                fonts << family;
            if (const auto color = colorOf(format); color && !colors.contains(color->rgb()))
                colors << color->rgb();
        }
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0";
    out += "{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil ";
        // A semicolon ends a font entry, so one inside the name would cut it short.
        appendText(out, QString(fonts.at(i)).remove(QLatin1Char(';')));
        out += ";}";
    }
    // The lone semicolon is entry 0, the automatic colour, so the collected colours start at 1.
    out += "}\n{\\colortbl;";
    for (const QRgb rgb : colors)
        out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue" +
               QByteArray::number(qBlue(rgb)) + ';';
    out += "}\n";

    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat paragraph = block.blockFormat();
        out += "\\pard";
        // Zero indents are left out because \pard has just reset them.
        if (const int li = twips(paragraph.leftMargin()))
            out += "\\li" + QByteArray::number(li);
        if (const int fi = twips(paragraph.textIndent()))
            out += "\\fi" + QByteArray::number(fi);
        for (const QTextOption::Tab& tab : paragraph.tabPositions())
            out += "\\tx" + QByteArray::number(twips(tab.position));
        out += ' ';
        // Neighbouring runs that read the same are written as one.
        QByteArray controls;
        QString run;
        // Writes the collected text under the controls it was collected with, so it must run
        // before controls is replaced. Each run is a group starting with \plain, so no formatting
        // leaks into the next one.
        const auto flush = [&] {
            if (run.isEmpty())
                return;
            out += "{\\plain" + controls + ' ';
            appendText(out, run);
            out += '}';
            run.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QByteArray these;
            if (const qsizetype f = fonts.indexOf(familyOf(format)); f >= 0)
                these += "\\f" + QByteArray::number(f);
            // Half-points: 13 is written as \fs26, and the reader turns 26 back into 13.
            if (const auto size = sizeOf(format))
                these += "\\fs" + QByteArray::number(int(std::lround(*size * 2)));
            // Demi-bold counts as bold too, and comes back from the reader as plain bold.
            if (format.fontWeight() > QFont::Medium)
                these += "\\b";
            if (format.fontItalic())
                these += "\\i";
            if (format.fontUnderline())
                these += "\\ul";
            if (format.fontStrikeOut())
                these += "\\strike";
            if (const auto color = colorOf(format))
                these += "\\cf" + QByteArray::number(colors.indexOf(color->rgb()) + 1);
            if (these != controls)
                flush();
            controls = these;
            run += fragment.text();
        }
        flush();
        // \par separates blocks and does not end the last one; there it would be read back as an
        // extra empty line.
        if (block.next().isValid())
            out += "\\par\n";
    }
    out += "}\n";
    return out;
}
