#pragma once

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <optional>

#include "Annotation/CodableColor.h"
#include "Annotation/Stroke.h"
#include "Annotation/ToolType.h"

// The one application-wide state of the annotation tools: the selected tool
// (none: the pointer moves and selects), each tool's colour and size, the
// style of new text, and the stroke being drawn. Nothing is saved; every
// launch starts from the same values. GUI thread only.
//
// Setting the tool or a pen/highlighter/eraser setting announces itself
// through AppNotifications (toolManagerToolChanged, toolManagerSettingsChanged),
// also when the value does not change. The capture window shows
// currentCursor(), which follows the tool.
class ToolManager {
public:
    static ToolManager& shared();
    ToolManager();  // start values; no cursor change, no notification

    // --- tool and settings (in the order of the design's table)
    std::optional<ToolType> currentTool() const { return m_currentTool; }
    void setCurrentTool(std::optional<ToolType> tool);
    CodableColor penColor() const { return m_penColor; }
    void setPenColor(const CodableColor& color);
    double penSize() const { return m_penSize; }
    void setPenSizeValue(double size);  // setPenSize(int) chooses by menu index
    CodableColor highlighterColor() const { return m_highlighterColor; }
    void setHighlighterColor(const CodableColor& color);
    double highlighterSize() const { return m_highlighterSize; }
    void setHighlighterSizeValue(double size);
    double highlighterOpacity() const { return m_highlighterOpacity; }
    void setHighlighterOpacity(double opacity);
    double eraserSize() const { return m_eraserSize; }
    void setEraserSize(double size);
    // The rest announce nothing.
    CodableColor textColor() const { return m_textColor; }
    void setTextColor(const CodableColor& color) { m_textColor = color; }
    bool textColorSelected() const { return m_textColorSelected; }
    void setTextColorSelected(bool selected) { m_textColorSelected = selected; }
    double textSize() const { return m_textSize; }
    void setTextSize(double size) { m_textSize = size; }
    bool textIsBold() const { return m_textIsBold; }
    void setTextIsBold(bool bold) { m_textIsBold = bold; }
    bool textIsItalic() const { return m_textIsItalic; }
    void setTextIsItalic(bool italic) { m_textIsItalic = italic; }
    bool textIsUnderline() const { return m_textIsUnderline; }
    void setTextIsUnderline(bool underline) { m_textIsUnderline = underline; }
    double blurIntensity() const { return m_blurIntensity; }
    void setBlurIntensity(double intensity) { m_blurIntensity = intensity; }
    double blurOpacity() const { return m_blurOpacity; }
    void setBlurOpacity(double opacity) { m_blurOpacity = opacity; }
    bool loupeEnabled() const { return m_loupeEnabled; }
    void setLoupeEnabled(bool enabled) { m_loupeEnabled = enabled; }
    double loupeMagnification() const { return m_loupeMagnification; }
    void setLoupeMagnification(double magnification) { m_loupeMagnification = magnification; }
    CodableColor stickyNoteColor() const { return m_stickyNoteColor; }
    void setStickyNoteColor(const CodableColor& color) { m_stickyNoteColor = color; }
    QString stickyNoteListType() const { return m_stickyNoteListType; }
    void setStickyNoteListType(const QString& listType) { m_stickyNoteListType = listType; }
    std::optional<Stroke> currentStroke() const { return m_currentStroke; }

    // --- the stroke being drawn (normalised points)
    void beginStroke(const QPointF& point);
    void continueStroke(const QPointF& point);
    std::optional<Stroke> endStroke();
    void cancelStroke() { m_currentStroke.reset(); }

    // --- size choices by menu index; an index outside the list is ignored
    void setPenSize(int index);
    void setHighlighterSize(int index);
    void toggleTextBold() { m_textIsBold = !m_textIsBold; }
    void toggleTextItalic() { m_textIsItalic = !m_textIsItalic; }
    void toggleTextUnderline() { m_textIsUnderline = !m_textIsUnderline; }

    // --- strokes made whole
    // A text box at `location` in Helvetica at textSize, always italic;
    // width and height are points at zoom 1.
    Stroke createTextAnnotation(const QPointF& location, const QString& text, std::optional<double> width,
                                std::optional<double> height) const;
    Stroke createStickyNoteStroke(const QPointF& location, const QString& text = QString()) const;

    // The pointer shape of the current tool, for the capture windows.
    QCursor currentCursor() const { return m_cursor; }

private:
    void updateCursor();
    void postSettingsChanged();
    std::optional<QImage> createPenCursorImage() const;
    std::optional<QImage> createHighlighterCursorImage() const;
    std::optional<QImage> createEraserCursorImage() const;
    std::optional<QImage> createStickyNoteCursorImage() const;

    std::optional<ToolType> m_currentTool;
    CodableColor m_penColor;
    double m_penSize;
    CodableColor m_highlighterColor;
    double m_highlighterSize;
    double m_highlighterOpacity;
    double m_eraserSize = 20;
    CodableColor m_textColor;
    bool m_textColorSelected = false;
    double m_textSize = 15;
    bool m_textIsBold = false;
    bool m_textIsItalic = true;
    bool m_textIsUnderline = false;
    double m_blurIntensity = 10;
    double m_blurOpacity = 1.0;
    bool m_loupeEnabled = false;
    double m_loupeMagnification = 3.0;
    CodableColor m_stickyNoteColor;
    QString m_stickyNoteListType = QStringLiteral("bullet");
    std::optional<Stroke> m_currentStroke;
    QCursor m_cursor;
};
