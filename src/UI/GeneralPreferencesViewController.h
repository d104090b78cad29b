#pragma once

#include "UI/PreferencePane.h"

#include <QFileDialog>
#include <QPointer>

class LoginItem;
class PathControl;
class PreferencesWindowDelegate;
class QCheckBox;
class QComboBox;

class QLabel;
class QPushButton;

// The first settings pane: interface language, launch at login, auto-save
// (switch, folder, format), freezing the screen for a capture, sounds,
// auto-copy and the Dock (taskbar) switch.
//
// Implementation by concern:
//   GeneralPreferencesViewController.cpp                 the form, relabelling, the folder, the switches
//   GeneralPreferencesViewController+Language.cpp        the language pop-up and the restart question
//   GeneralPreferencesViewController+LaunchAtLogin.cpp   the autostart entry
class GeneralPreferencesViewController : public PreferencePane {
    Q_OBJECT
public:
    // `loginItem` nullptr means this desktop's autostart entry.
    explicit GeneralPreferencesViewController(PreferencesWindowDelegate* delegate = nullptr,
                                              LoginItem* loginItem = nullptr, QWidget* parent = nullptr);

    void updateLocalizedStrings() override;

    // The controls, for the window's tests.
    QComboBox* languagePopup() const { return languagePopup_; }
    QCheckBox* launchCheckbox() const { return launchCheckbox_; }
    QCheckBox* autoSaveCheckbox() const { return autoSaveCheckbox_; }
    PathControl* pathControl() const { return pathControl_; }
    QPushButton* changeButton() const { return changeButton_; }
    QComboBox* formatPopup() const { return formatPopup_; }
    QCheckBox* freezeScreenCheckbox() const { return freezeScreenCheckbox_; }
    QCheckBox* soundsCheckbox() const { return soundsCheckbox_; }
    QCheckBox* autoCopyCheckbox() const { return autoCopyCheckbox_; }
    QCheckBox* showDockCheckbox() const { return showDockCheckbox_; }
    QFileDialog* folderChooser() const { return folderChooser_; }

private:
    void setupUI();
    QComboBox* createLanguageDropdown();
    void languageChanged(int index);
    void askToRestart();
    PathControl* createPathControl();
    QComboBox* createFormatDropdown();
    void changeLocation();
    void folderChosen(const QString& folder);
    void showInDockToggled(bool wanted);
    void launchAtLoginToggled(bool wanted);
    void configureLaunchAtLoginCheckbox();
    void formatChanged(int index);
    LoginItem& loginItem() const;

    PreferencesWindowDelegate* delegate_ = nullptr;  // not owned
    LoginItem* loginItem_ = nullptr;
    QLabel* languageLabel_ = nullptr;
    QLabel* launchLabel_ = nullptr;
    QCheckBox* launchCheckbox_ = nullptr;
    QLabel* autoSaveLabel_ = nullptr;
    QCheckBox* autoSaveCheckbox_ = nullptr;
    QLabel* freezeScreenLabel_ = nullptr;
    QCheckBox* freezeScreenCheckbox_ = nullptr;
    QLabel* locationLabel_ = nullptr;
    QPushButton* changeButton_ = nullptr;
    QLabel* formatLabel_ = nullptr;
    QLabel* notificationsLabel_ = nullptr;
    QCheckBox* soundsCheckbox_ = nullptr;
    QComboBox* languagePopup_ = nullptr;
    QComboBox* formatPopup_ = nullptr;
    QCheckBox* autoCopyCheckbox_ = nullptr;
    QCheckBox* showDockCheckbox_ = nullptr;
    QLabel* behaviorLabel_ = nullptr;
    PathControl* pathControl_ = nullptr;
    QPointer<QFileDialog> folderChooser_;
};
