#pragma once

#include <QLabel>
#include <QSizeF>

// The colour picker's small dark label beside the loupe: the colour under the
// pointer as HEX, RGB and HSL. Like the loupe it never takes the focus or a
// click, and it stays above every window.
class ColorPickerHUD : public QLabel {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 6;

    explicit ColorPickerHUD(QWidget* owner = nullptr);

    // Sets the text and returns the panel size it needs: the text measured
    // within 220 x 100 points, plus 16 across and 10 down.
    QSizeF setColorText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
