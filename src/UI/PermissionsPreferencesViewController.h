#pragma once

#include "UI/PreferencePane.h"

class PermissionManager;
class QLabel;
class QPushButton;

// The fourth settings pane: whether the program may read the screen and is
// trusted for accessibility, each with a button to where it is granted. It
// asks afresh each time it is shown, when the program becomes active again
// and after a language change; it stores nothing.
class PermissionsPreferencesViewController : public PreferencePane {
    Q_OBJECT
public:
    // `permissions` nullptr means the shared permission manager.
    explicit PermissionsPreferencesViewController(PermissionManager* permissions = nullptr, QWidget* parent = nullptr);

    void updateLocalizedStrings() override;
    void refreshPermissionsStatuses();

    QLabel* screenRecordingStatusLabel() const { return screenRecordingStatusLabel_; }
    QLabel* accessibilityStatusLabel() const { return accessibilityStatusLabel_; }
    QPushButton* screenRecordingButton() const { return screenRecordingButton_; }
    QPushButton* accessibilityButton() const { return accessibilityButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUI();
    QLabel* createStatusLabel();
    void openScreenRecordingSettings();
    void openAccessibilitySettings();
    void setWindowFloating(bool floating);
    static void showStatus(QLabel* label, bool granted);
    PermissionManager& permissions() const;

    PermissionManager* permissions_ = nullptr;
    QLabel* screenRecordingLabel_ = nullptr;
    QLabel* screenRecordingStatusLabel_ = nullptr;
    QPushButton* screenRecordingButton_ = nullptr;
    QLabel* accessibilityLabel_ = nullptr;
    QLabel* accessibilityStatusLabel_ = nullptr;
    QPushButton* accessibilityButton_ = nullptr;
};
