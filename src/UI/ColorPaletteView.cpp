/*
 * Lays out one round button for each palette colour and keeps a single selected hex string that
 * decides which button gets the thick ring. The buttons are created once, in palette order, so a
 * button's index is also its colour's index. A click goes through colorButtonClicked, which
 * selects the colour and then tells the delegate; setting the colour from code restyles the
 * buttons without telling anyone.
 */
#include "UI/ColorPaletteView.h"

#include "Core/ColorHex.h"
#include "Core/Logger.h"
#include "Core/StickyNotePalette.h"

#include <QPushButton>

ColorPaletteView::ColorPaletteView(QWidget* parent) : QWidget(parent), colors_(StickyNotePalette::extended())
{
    // Must come before setupButtons, which centres the buttons on height(). Ten colours would give
    // a width of 32 + 10 * 30 = 332.
    resize(int(startX * 2 + colors_.size() * (buttonSize + padding)), 36);
    setupButtons();
}

QRectF ColorPaletteView::rectForIndex(int index, double viewHeight)
{
    // In the 36-high view a button starts at y = (36 - 24) / 2 = 6, and index 2 starts at x = 16 +
    // 2 * 30 = 76.
    return QRectF(startX + index * (buttonSize + padding), (viewHeight - buttonSize) / 2, buttonSize, buttonSize);
}

void ColorPaletteView::setupButtons()
{
    for (int i = 0; i < colors_.size(); ++i) {
        const PaletteColor& color = colors_.at(i);
        auto* button = new QPushButton(this);
        button->setGeometry(rectForIndex(i, height()).toRect());
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(color.displayName());
        button->setAccessibleName(color.displayName());
        connect(button, &QPushButton::clicked, this, [this, i] { colorButtonClicked(i); });
        colorButtons_.append(button);
    }
    updateButtonSelection();
}

bool ColorPaletteView::isSelected(int index) const
{
    // Letter case is ignored, and an empty selection matches no button. The range test comes first
    // because colors_ is indexed right after it.
    return index >= 0 && index < colors_.size() &&
           colors_.at(index).hex().toUpper() == selectedColorHex_.toUpper() && !selectedColorHex_.isEmpty();
}

void ColorPaletteView::setSelectedColorHex(const QString& hex)
{
    selectedColorHex_ = hex;
    updateButtonSelection();
}

void ColorPaletteView::colorButtonClicked(int index)
{
    if (index < 0 || index >= colors_.size())
        return;
    const PaletteColor& color = colors_.at(index);
    Logger::shared().debug(QStringLiteral("[ColorPalette] Button clicked: ") + color.displayName() + QStringLiteral(" (") +
                           color.hex() + QStringLiteral(")"));
    // The selection is updated before the delegate hears of it, so a delegate that reads
    // selectedColorHex() already finds the new colour.
    setSelectedColorHex(color.hex());
    if (delegate)
        delegate->colorPaletteDidSelectColor(color.hex());
}

void ColorPaletteView::updateButtonSelection()
{
    const QString accent = palette().color(QPalette::Highlight).name();
    for (int i = 0; i < colorButtons_.size(); ++i) {
        const bool selected = isSelected(i);
        // The corner radius is half the button, 24 / 2 = 12, which turns the square into a circle.
        colorButtons_.at(i)->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border-radius: %2px; border: %3px solid %4; }")
                .arg(ColorHex::fromHex(colors_.at(i).hex()).name())
                .arg(int(buttonSize / 2))
                .arg(selected ? 3 : 1)
                .arg(selected ? accent : QStringLiteral("rgba(192,192,192,128)")));
    }
}
