#pragma once

#include "UI/PreferencePane.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

// The second settings pane: how a newly pinned capture looks (its default
// opacity, the neon border and the border's theme). Captures already on the
// screen keep their looks.
class AppearancePreferencesViewController : public PreferencePane {
    Q_OBJECT
public:
    explicit AppearancePreferencesViewController(QWidget* parent = nullptr);

    void updateLocalizedStrings() override;

    // The slider works in thousandths, so 0.2 and 1.0 are stored exactly.
    static constexpr int sliderScale = 1000;
    static double opacityForSliderValue(int value) { return double(value) / sliderScale; }

    QSlider* opacitySlider() const { return opacitySlider_; }
    QLabel* opacityValueLabel() const { return opacityValue_; }
    QCheckBox* neonCheckbox() const { return neonCheckbox_; }
    QComboBox* themePopup() const { return themePopup_; }

private:
    void setupUI();
    QSlider* createSlider(const QString& key);
    QComboBox* createThemeDropdown();
    void themeChanged(int index);
    void sliderChanged(int value);
    void showOpacityValue();
    static QStringList themeNames();

    QLabel* opacityLabel_ = nullptr;
    QLabel* neonLabel_ = nullptr;
    QLabel* themeLabel_ = nullptr;
    QCheckBox* neonCheckbox_ = nullptr;
    QComboBox* themePopup_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QLabel* opacityValue_ = nullptr;
};
