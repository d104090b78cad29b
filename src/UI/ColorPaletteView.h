#pragma once

#include "Core/PaletteColor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QPushButton;

// Told of each colour the user clicks in a palette view.
class ColorPaletteDelegate {
public:
    virtual ~ColorPaletteDelegate() = default;
    virtual void colorPaletteDidSelectColor(const QString& hex) = 0;
};

// A row of round buttons, one for each colour of the extended sticky-note
// palette; the selected one has a thicker ring in the accent colour.
class ColorPaletteView : public QWidget {
public:
    explicit ColorPaletteView(QWidget* parent = nullptr);

    ColorPaletteDelegate* delegate = nullptr;

    QString selectedColorHex() const { return selectedColorHex_; }
    void setSelectedColorHex(const QString& hex);

    const QList<QPushButton*>& buttons() const { return colorButtons_; }
    bool isSelected(int index) const;
    static QRectF rectForIndex(int index, double viewHeight);

    static constexpr double buttonSize = 24;
    static constexpr double padding = 6;
    static constexpr double startX = 16;

private:
    void setupButtons();
    void colorButtonClicked(int index);
    void updateButtonSelection();

    QString selectedColorHex_;
    QList<PaletteColor> colors_;
    QList<QPushButton*> colorButtons_;
};
