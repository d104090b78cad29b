#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

// Told when the user presses Get Started in the welcome window, and asked to
// open the privacy policy or the terms of use from its footer links.
class WelcomeWindowDelegate {
public:
    virtual ~WelcomeWindowDelegate() = default;
    virtual void welcomeWindowDidClickGetStarted() = 0;
    virtual void openPrivacyPolicy() = 0;
    virtual void openTermsOfUse() = 0;
};

// The first step of the first run: the program's icon, a title, four feature
// rows, Get Started, and the legal footer with its two links. Persists nothing;
// its owner moves on when Get Started is pressed.
class WelcomeWindowController : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeWindowController(QWidget* parent = nullptr);

    WelcomeWindowDelegate* delegate = nullptr;  // not owned

    void show();
    void dismiss();

    QPushButton* getStartedButton() const { return getStartedButton_; }

private:
    // Compact: for screens too low for the designed column (a small screen
    // at 2x): a wider window, the icon beside the title and the features in
    // two columns, so what the program does shows without scrolling.
    void setupWindow();
    void setupContent(bool compact);
    // Sizes the window to its content and centres it on the pointer's screen.
    void fit();
    QWidget* createAppIconView(int size);
    QWidget* createFeaturesStack(bool compact);
    QWidget* createFeatureRow(const QString& icon, const QString& title, const QString& description);
    QPushButton* createGetStartedButton();
    QWidget* createLegalLinksRow();
    QPushButton* createLinkButton(const QString& title, void (WelcomeWindowController::*action)());
    void getStartedClicked();
    void openPrivacyPolicy();
    void openTermsOfUse();

    QPushButton* getStartedButton_ = nullptr;
    QWidget* content_ = nullptr;  // scrolls where the screen is too low
    QWidget* footer_ = nullptr;   // Get Started and the legal lines, never scroll
    int windowWidth_ = 0;
    bool compact_ = false;
};
