/*
 * Builds the referral window in one pass and then fills it through updateStats. Until the first
 * update the two counts read "-", the status line says loading and the claim button is disabled.
 * The constructor queues that first update on a timer, so it runs from the event loop. Claiming
 * only opens an alert and leaves the counts alone.
 */
#include "UI/RewardsWindowController.h"

#include "Core/LanguageManager.h"
#include "Platform/Alert.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

QFont systemFont(int pixelSize, bool bold)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace

RewardsWindowController::RewardsWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("RewardsWindow"));
    setWindowTitle(text("title_referrals_rewards"));
    setupContent();
    // Width and height are compared separately, so 400 by 350 is a minimum: a size hint of 430 by
    // 300 opens at 430 by 350. The hint depends on the layout, so the content has to be set up
    // first.
    resize(QSize(400, 350).expandedTo(sizeHint()));
    // The window is the timer's context, so the call is dropped if the window is destroyed before
    // it fires.
    QTimer::singleShot(firstUpdateDelayMilliseconds, this, [this] { updateStats(0, 0); });
}

void RewardsWindowController::setupContent()
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(30, 30, 30, 30);
    stack->setSpacing(20);

    auto* heading = new QLabel(text("label_refer_earn"), this);
    heading->setFont(systemFont(18, true));
    stack->addWidget(heading, 0, Qt::AlignHCenter);
    auto* description = new QLabel(text("label_refer_earn_desc"), this);
    description->setFont(systemFont(13, false));
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignHCenter);
    stack->addWidget(description);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    stack->addWidget(divider);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    grid->addWidget(createLabel(text("label_lifetime_referrals")), 0, 0);
    grid->addWidget(createValueLabel(lifetimeLabel_), 0, 1);
    grid->addWidget(createLabel(text("label_monthly_referrals")), 1, 0);
    grid->addWidget(createValueLabel(monthlyLabel_), 1, 1);
    stack->addLayout(grid);
    stack->setAlignment(grid, Qt::AlignHCenter);

    claimButton_ = new QPushButton(text("btn_claim_reward"), this);
    claimButton_->setObjectName(QStringLiteral("claimButton"));
    claimButton_->setEnabled(false);
    connect(claimButton_, &QPushButton::clicked, this, &RewardsWindowController::onClaim);
    stack->addWidget(claimButton_, 0, Qt::AlignHCenter);

    statusLabel_ = new QLabel(text("label_loading_stats"), this);
    statusLabel_->setForegroundRole(QPalette::PlaceholderText);
    statusLabel_->setAlignment(Qt::AlignHCenter);
    stack->addWidget(statusLabel_);
}

QLabel* RewardsWindowController::createLabel(const QString& content)
{
    auto* view = new QLabel(content, this);
    view->setFont(systemFont(13, true));
    return view;
}

// Stores the new label in the member passed by reference, so that updateStats can find it later,
// and returns it for the grid.
QLabel* RewardsWindowController::createValueLabel(QPointer<QLabel>& property)
{
    auto* view = new QLabel(QStringLiteral("-"), this);
    property = view;
    return view;
}

void RewardsWindowController::updateStats(int lifetime, int monthly)
{
    // The QPointers turn null when their widgets are deleted. With one gone nothing is written, so
    // the window is not half updated.
    if (!lifetimeLabel_ || !monthlyLabel_ || !claimButton_ || !statusLabel_)
        return;
    const QString confirmed = text("label_confirmed");
    lifetimeLabel_->setText(QString::number(lifetime) + u' ' + confirmed);
    monthlyLabel_->setText(QString::number(monthly) + u' ' + confirmed);
    statusLabel_->setText(text("label_invite_friends"));
    // The counts are not added up: 2 and 0 enable the button, 1 and 1 do not. Lower counts on a
    // later call disable it again.
    claimButton_->setEnabled(lifetime >= 2 || monthly >= 2);
}

void RewardsWindowController::onClaim()
{
    Alert::Request request;
    request.messageText = text("alert_coming_soon");
    request.informativeText = text("alert_rewards_coming");
    Alert::shared().run(request);
}
