#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class PermissionCardView;
class PermissionManager;
class QPushButton;

// Told when the user presses Continue in the onboarding window.
class OnboardingWindowDelegate {
public:
    virtual ~OnboardingWindowDelegate() = default;
    virtual void onboardingDidComplete() = 0;
};

// Asks for the permissions the program uses, one card each, checks them once
// a second, and enables Continue only while screen capture is allowed.
class OnboardingWindowController : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingWindowController(PermissionManager* permissions = nullptr, QWidget* parent = nullptr);
    ~OnboardingWindowController() override;

    OnboardingWindowDelegate* delegate = nullptr;  // not owned

    void show();
    void dismiss();

    PermissionCardView* screenRecordingCard() const { return screenRecordingCard_; }
    PermissionCardView* accessibilityCard() const { return accessibilityCard_; }
    QPushButton* continueButton() const { return continueButton_; }
    bool isMonitoring() const { return permissionMonitorTimer_ != nullptr; }
    void updatePermissionStatus();

private:
    void setupWindow();
    void setupContent();
    // Compact: for screens too low for the designed column (a small screen
    // at 2x).
    void buildContent(bool compact);
    QWidget* createHeader(bool compact);
    // Sizes the window to its content and centres it on the pointer's screen.
    void fit();
    void openScreenRecordingSettings();
    void requestAccessibilityPermission();
    void startPermissionMonitoring();
    void stopPermissionMonitoring();
    void continueClicked();
    PermissionManager& permissions() const;

    PermissionManager* permissions_ = nullptr;
    PermissionCardView* screenRecordingCard_ = nullptr;
    PermissionCardView* accessibilityCard_ = nullptr;
    QPushButton* continueButton_ = nullptr;
    QWidget* content_ = nullptr;  // scrolls where the screen is too low
    QWidget* footer_ = nullptr;   // holds Continue, never scrolls
    bool compact_ = false;
    int windowWidth_ = 0;
    QPointer<QTimer> permissionMonitorTimer_;
};
