/*
 * Builds the appearance page of the settings: a slider for the default opacity with its percentage
 * beside it, a checkbox for the neon border and a list of themes. The widgets are created without
 * texts but with their stored values, then laid out, and updateLocalizedStrings fills in the
 * words; it can run again for another language. Changes to the slider and the theme go straight to
 * AppSettings, with no separate step to apply them.
 */
#include "UI/AppearancePreferencesViewController.h"

#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

AppearancePreferencesViewController::AppearancePreferencesViewController(QWidget* parent)
    : PreferencePane(QSize(450, 250), parent)
{
    setObjectName(QStringLiteral("AppearancePane"));
    setupUI();
}

// The position in this list is the number stored as the selected theme: 0, 1 and 2 in this order.
// Another order would give stored settings a different meaning, so new themes belong at the end.
QStringList AppearancePreferencesViewController::themeNames()
{
    return {text("theme_cyberpunk"), text("theme_matrix"), text("theme_solar")};
}

void AppearancePreferencesViewController::setupUI()
{
    opacityLabel_ = createLabel({});
    neonLabel_ = createLabel({});
    themeLabel_ = createLabel({});
    neonCheckbox_ = createCheckbox({}, toString(AppPreferenceKey::neonBorderEnabled));
    themePopup_ = createThemeDropdown();
    opacitySlider_ = createSlider(toString(AppPreferenceKey::defaultOpacity));

    // The slider alone does not say where it stands: the value beside it does.
    opacityValue_ = new QLabel(this);
    opacityValue_->setObjectName(QStringLiteral("opacityValue"));
    // Reads the slider as well as the label, so both must exist by now.
    showOpacityValue();
    auto* sliderRow = new QHBoxLayout();
    sliderRow->setSpacing(8);
    // The slider takes all the spare width of the row; the number keeps its own.
    sliderRow->addWidget(opacitySlider_, 1);
    sliderRow->addWidget(opacityValue_);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->addWidget(opacityLabel_, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addLayout(sliderRow, 0, 1);
    grid->addWidget(neonLabel_, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(neonCheckbox_, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(themeLabel_, 2, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(themePopup_, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);

    layOutCentred(grid);

    chainTabOrder({opacitySlider_, neonCheckbox_, themePopup_});
    updateLocalizedStrings();
}

// Needs every widget in place, which is why setupUI calls it last. The percentage is written again
// too, because its digits depend on the language.
void AppearancePreferencesViewController::updateLocalizedStrings()
{
    opacityLabel_->setText(labelText("label_default_opacity"));
    neonLabel_->setText(labelText("label_neon_border"));
    themeLabel_->setText(labelText("label_theme"));
    neonCheckbox_->setText(text("checkbox_neon_glow"));
    replaceItems(themePopup_, themeNames());
    opacityLabel_->setToolTip(text("settings.opacity.tooltip"));
    neonLabel_->setToolTip(text("settings.neon.tooltip"));
    neonCheckbox_->setToolTip(text("settings.neonCheckbox.tooltip"));
    themeLabel_->setToolTip(text("settings.theme.tooltip"));
    themePopup_->setToolTip(text("settings.themePopup.tooltip"));
    opacitySlider_->setToolTip(text("settings.slider.tooltip"));
    showOpacityValue();
    updateGeometry();
}

// A stored value that is no number (an edited file, say) shows as fully
// opaque and stays as it is until the user moves the slider.
QSlider* AppearancePreferencesViewController::createSlider(const QString& key)
{
    const QVariant stored = AppSettings::shared().objectForRawKey(key);
    // The type is checked because a QVariant would also turn a text such as "0.5" or a boolean
    // into a number. A missing value fails the check as well and gives 1.0.
    const bool isNumber = stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Int ||
                          stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Float;
    const double value = isNumber ? stored.toDouble() : 1.0;

    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(key);
    slider->setProperty("preferenceKey", key);
    // Set before the value, since a new slider ends at 99 and would cut the value down to that.
    slider->setRange(200, sliderScale);
    slider->setSingleStep(10);
    slider->setPageStep(100);
    slider->setMinimumWidth(160);
    // The slider counts in whole steps of 1/sliderScale, so a stored 0.5 lands halfway to
    // sliderScale. Infinity and NaN count as fully opaque, and a value below the range shows as
    // 200.
    slider->setValue(int(std::lround(std::isfinite(value) ? value * sliderScale : sliderScale)));
    // Connected after the value is set, so opening the page does not write a rounded or limited
    // value back to the settings.
    connect(slider, &QSlider::valueChanged, this, &AppearancePreferencesViewController::sliderChanged);
    return slider;
}

// Runs for each step while the slider is dragged, so the setting and the number follow the
// movement.
void AppearancePreferencesViewController::sliderChanged(int value)
{
    const QString key = preferenceKey(opacitySlider_);
    if (!key.isEmpty())
        AppSettings::shared().setForRawKey(opacityForSliderValue(value), key);
    showOpacityValue();
}

void AppearancePreferencesViewController::showOpacityValue()
{
    if (!opacityValue_ || !opacitySlider_)
        return;
    // The slider's value as a share of sliderScale: half of it gives 50, the right end 100.
    const int percent = int(std::lround(opacitySlider_->value() * 100.0 / sliderScale));
    LanguageManager& texts = LanguageManager::shared();
    opacityValue_->setText(texts.percent(percent));
    // Wide enough for "100 %" in any language's digits, so the row never jumps.
    opacityValue_->setMinimumWidth(opacityValue_->fontMetrics().horizontalAdvance(texts.percent(100)));
}

QComboBox* AppearancePreferencesViewController::createThemeDropdown()
{
    auto* popup = new QComboBox(this);
    popup->setObjectName(toString(AppPreferenceKey::selectedTheme));
    popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    popup->addItems(themeNames());
    const qint64 stored = AppSettings::shared().selectedTheme();
    // Compared as a 64-bit number before it is narrowed to int, so a huge stored value cannot wrap
    // round to a valid index. With a number outside the list the first theme shows, and the stored
    // one stays until the user picks another.
    if (stored >= 0 && stored < popup->count())
        popup->setCurrentIndex(int(stored));
    // The activated signal comes from the user's choice alone, so filling the list again for
    // another language stores nothing.
    connect(popup, &QComboBox::activated, this, &AppearancePreferencesViewController::themeChanged);
    return popup;
}

void AppearancePreferencesViewController::themeChanged(int index)
{
    AppSettings::shared().setSelectedTheme(index);
}
