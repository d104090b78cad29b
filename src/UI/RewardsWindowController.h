#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

// The referral statistics window: an invitation to refer others, the
// lifetime and monthly referral counts, and a claim button that enables
// itself from two referrals on. Nothing in the program supplies counts yet:
// half a second after it is built it shows zero for both.
class RewardsWindowController : public QWidget {
    Q_OBJECT
public:
    explicit RewardsWindowController(QWidget* parent = nullptr);

    // Shows the counts ("<n> confirmed") and the invitation, and enables the
    // claim button when either count is at least 2.
    void updateStats(int lifetime, int monthly);
    // The claim button's action: says that rewards are coming, changes nothing.
    void onClaim();

    QLabel* lifetimeLabel() const { return lifetimeLabel_; }
    QLabel* monthlyLabel() const { return monthlyLabel_; }
    QPushButton* claimButton() const { return claimButton_; }
    QLabel* statusLabel() const { return statusLabel_; }

    static constexpr int firstUpdateDelayMilliseconds = 500;

private:
    void setupContent();
    QLabel* createLabel(const QString& text);
    QLabel* createValueLabel(QPointer<QLabel>& property);

    QPointer<QLabel> lifetimeLabel_;
    QPointer<QLabel> monthlyLabel_;
    QPointer<QPushButton> claimButton_;
    QPointer<QLabel> statusLabel_;
};
