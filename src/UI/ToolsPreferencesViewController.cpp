/*
 * Shows the controls for the closing click, for magic restore and for five context-menu
 * instruments, and saves what the user changes. The constructor runs setupUI(), which creates the
 * controls, arranges them in a grid and then has updateLocalizedStrings() write their texts. The
 * dropdown and the instrument checkboxes read their settings once, when they are created; from
 * then on their values flow from control to setting. A single table drives the instrument
 * checkboxes, and its index is also the index into toolCheckboxes_.
 */
#include "UI/ToolsPreferencesViewController.h"

#include "Core/AppSettings.h"
#include "UI/ContextMenuSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// One row per instrument switch: its title and tooltip keys (those of the
// context-menu item it offers) and the switch it reads and writes. The
// neon-border switch has no row: nothing offers that instrument.
struct ToolsPreferencesViewController::Instrument {
    const char* objectName;
    const char* titleKey;
    const char* tooltipKey;
    // Pointers to members let createToolCheckbox() serve all instruments with the same code; both
    // are applied to settings_.
    bool (ContextMenuSettings::*get)() const;
    void (ContextMenuSettings::*set)(bool);
};

// The order here is the order of the rows on screen. The size 5 recurs in the header's arrays, in
// the loops below and in the hand-written tab order, so a new instrument has to be added in all of
// them.
const ToolsPreferencesViewController::Instrument ToolsPreferencesViewController::instruments[5] = {
    {"ShowTool_Magnify", "tool_magnify", "settings.magnifyCheckbox.tooltip", &ContextMenuSettings::showMagnify,
     &ContextMenuSettings::setShowMagnify},
    {"ShowTool_Filters", "menu.grayscale", "settings.grayscaleCheckbox.tooltip", &ContextMenuSettings::showFilters,
     &ContextMenuSettings::setShowFilters},
    {"ShowTool_Rulers", "menu.show.rulers", "settings.rulersCheckbox.tooltip", &ContextMenuSettings::showRulers,
     &ContextMenuSettings::setShowRulers},
    {"ShowTool_ColorPicker", "menu.pick.color", "settings.colorPickerCheckbox.tooltip", &ContextMenuSettings::showColorPicker,
     &ContextMenuSettings::setShowColorPicker},
    {"ShowTool_GhostMode", "menu.ghost.mode", "settings.ghostModeCheckbox.tooltip", &ContextMenuSettings::showGhostMode,
     &ContextMenuSettings::setShowGhostMode},
};

// settings_ is a reference, not a copy: an object passed in must outlive the pane, since the
// checkboxes write to it on later clicks.
ToolsPreferencesViewController::ToolsPreferencesViewController(ContextMenuSettings* settings, QWidget* parent)
    : PreferencePane(QSize(450, 350), parent)
    , settings_(settings ? *settings : ContextMenuSettings::shared())
{
    setObjectName(QStringLiteral("ToolsPane"));
    setupUI();
}

void ToolsPreferencesViewController::setupUI()
{
    // The labels and the magic checkbox start without text; the call at the end of this method
    // fills them in.
    clickLabel_ = createLabel({});
    magicLabel_ = createLabel({});
    advancedToolsLabel_ = createLabel({});
    clickPopup_ = createClickDropdown();
    magicCheckbox_ = createCheckbox({}, toString(AppPreferenceKey::smartRestoreEnabled));

    auto* toolStack = new QVBoxLayout();
    toolStack->setSpacing(4);
    for (int i = 0; i < 5; ++i) {
        toolCheckboxes_[i] = createToolCheckbox(instruments[i]);
        toolStack->addWidget(toolCheckboxes_[i]);
    }

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->addWidget(clickLabel_, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(clickPopup_, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(magicLabel_, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(magicCheckbox_, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    // Aligned to the top, so the label stands beside the first of the five checkboxes and not
    // halfway down the stack.
    grid->addWidget(advancedToolsLabel_, 2, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addLayout(toolStack, 2, 1, Qt::AlignLeft);

    layOutCentred(grid);

    chainTabOrder({clickPopup_, magicCheckbox_, toolCheckboxes_[0], toolCheckboxes_[1], toolCheckboxes_[2],
                   toolCheckboxes_[3], toolCheckboxes_[4]});
    // Has to come last, because it dereferences the controls created above.
    updateLocalizedStrings();
}

QComboBox* ToolsPreferencesViewController::createClickDropdown()
{
    auto* popup = new QComboBox(this);
    popup->setObjectName(toString(AppPreferenceKey::closeClickBehavior));
    popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    popup->addItems({text("click_single"), text("click_double")});
    // A stored value other than "double" shows as the single click, index 0.
    popup->setCurrentIndex(AppSettings::shared().closeClickBehavior() == QLatin1String("double") ? 1 : 0);
    // activated fires only on a user's choice, so setting the index or replacing the items from
    // code does not write to the settings.
    connect(popup, &QComboBox::activated, this, &ToolsPreferencesViewController::dropdownChanged);
    return popup;
}

// Stores a fixed word and not the item's text, so the setting keeps its meaning when the language
// changes. Index 1 is the double click, as in both places that fill the list.
void ToolsPreferencesViewController::dropdownChanged(int index)
{
    AppSettings::shared().setCloseClickBehavior(index == 1 ? QStringLiteral("double") : QStringLiteral("single"));
}

QCheckBox* ToolsPreferencesViewController::createToolCheckbox(const Instrument& instrument)
{
    auto* checkbox = new QCheckBox(text(instrument.titleKey), this);
    checkbox->setObjectName(QString::fromLatin1(instrument.objectName));
    checkbox->setChecked((settings_.*instrument.get)());
    ContextMenuSettings* settings = &settings_;
    const auto set = instrument.set;
    // clicked, unlike toggled, is not emitted by setChecked(). The lambda copies the setter and so
    // keeps no reference to `instrument`; with `this` as context the connection ends with the
    // pane.
    connect(checkbox, &QCheckBox::clicked, this, [settings, set](bool on) { (settings->*set)(on); });
    return checkbox;
}

void ToolsPreferencesViewController::updateLocalizedStrings()
{
    clickLabel_->setText(labelText("label_click_behavior"));
    magicLabel_->setText(labelText("label_magic_restore"));
    advancedToolsLabel_->setText(text("label_show_in_menu"));
    magicCheckbox_->setText(text("checkbox_smart_pinning"));
    clickLabel_->setToolTip(text("settings.click.tooltip"));
    clickPopup_->setToolTip(text("settings.clickPopup.tooltip"));
    magicLabel_->setToolTip(text("settings.magic.tooltip"));
    magicCheckbox_->setToolTip(text("settings.magicCheckbox.tooltip"));
    advancedToolsLabel_->setToolTip(text("settings.advancedTools.tooltip"));
    for (int i = 0; i < 5; ++i) {
        toolCheckboxes_[i]->setText(text(instruments[i].titleKey));
        toolCheckboxes_[i]->setToolTip(text(instruments[i].tooltipKey));
    }
    // The items must keep the order single, double, since dropdownChanged() goes by index alone.
    replaceItems(clickPopup_, {text("click_single"), text("click_double")});
    // Texts of another length change the size the pane asks for, so the layout around it is told
    // to ask again.
    updateGeometry();
}
