#pragma once

#include "UI/PreferencePane.h"

class ContextMenuSettings;
class QCheckBox;
class QComboBox;
class QLabel;

// The third settings pane: which click closes a pinned capture, pinning
// captures to applications, and which optional instruments a capture's
// context menu offers. Each change applies to the next click and the next
// menu that opens.
class ToolsPreferencesViewController : public PreferencePane {
    Q_OBJECT
public:
    // `settings` nullptr means the shared instrument switches.
    explicit ToolsPreferencesViewController(ContextMenuSettings* settings = nullptr, QWidget* parent = nullptr);

    void updateLocalizedStrings() override;

    QComboBox* clickPopup() const { return clickPopup_; }
    QCheckBox* magicCheckbox() const { return magicCheckbox_; }

private:
    struct Instrument;
    static const Instrument instruments[5];

    void setupUI();
    QComboBox* createClickDropdown();
    QCheckBox* createToolCheckbox(const Instrument& instrument);
    void dropdownChanged(int index);

    ContextMenuSettings& settings_;
    QLabel* clickLabel_ = nullptr;
    QLabel* magicLabel_ = nullptr;
    QLabel* advancedToolsLabel_ = nullptr;
    QComboBox* clickPopup_ = nullptr;
    QCheckBox* magicCheckbox_ = nullptr;
    QCheckBox* toolCheckboxes_[5] = {};
};
