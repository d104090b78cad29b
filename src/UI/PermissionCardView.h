#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The card the onboarding window shows for one permission: a symbol, a title
// with an optional "required" badge, a description, and either a Grant button
// or a check mark. The owner says whether the permission is granted.
class PermissionCardView : public QWidget {
    Q_OBJECT
public:
    PermissionCardView(const QString& icon, const QString& title, const QString& description, bool isRequired,
                       QWidget* parent = nullptr);

    void setGranted(bool granted);
    bool isGranted() const { return isGranted_; }
    // The card is 460 points wide unless its window is laid out wider (a
    // low screen, where its explanation then takes fewer lines).
    void setCardWidth(int width);

    std::function<void()> onGrantClicked;

    QPushButton* grantButton() const { return grantButton_; }
    QLabel* statusIcon() const { return statusIcon_; }
    QLabel* badge() const { return badge_; }

protected:
    bool event(QEvent* event) override;

private:
    // The layout of a widget of fixed width is asked for its height at the
    // width of the column it stands in, which counts fewer lines than the
    // card's own width wraps to: the card holds its own height instead.
    void fitHeight();
    void setupContent(const QString& icon, const QString& title, const QString& description, bool isRequired);
    void grantClicked();

    QLabel* titleLabel_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QPushButton* grantButton_ = nullptr;
    QLabel* badge_ = nullptr;
    bool isGranted_ = false;
    int cardWidth_ = 460;
};
