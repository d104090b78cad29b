#include "UI/OnboardingWindowController.h"

#include "Core/LanguageManager.h"
#include "Core/SymbolIcons.h"
#include "UI/PermissionCardView.h"
#include "UI/WindowPlacement.h"

#include "Utilities/PermissionManager.h"

#include <QIcon>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

constexpr int windowWidth = 560;
constexpr int windowHeight = 480;
constexpr int compactWidth = 640;
}  // namespace

OnboardingWindowController::OnboardingWindowController(PermissionManager* permissions, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , permissions_(permissions)
{
    setupWindow();
    setupContent();
    startPermissionMonitoring();
}

OnboardingWindowController::~OnboardingWindowController()
{
    stopPermissionMonitoring();
}

PermissionManager& OnboardingWindowController::permissions() const
{
    return permissions_ ? *permissions_ : PermissionManager::shared();
}

void OnboardingWindowController::setupWindow()
{
    setWindowTitle(text("onboarding_permissions_required"));
    setWindowIcon(SymbolIcons::appIcon());
    setObjectName(QStringLiteral("OnboardingWindow"));
}

// As tall as its texts need, never less than the designed height, and never
// more than the screen holds; where the screen is lower than the designed
// column needs (a small screen at 2x), the compact one: the icon beside the
// title, the cards as wide as the window and tighter spacing, so both cards
// show without scrolling.
void OnboardingWindowController::setupContent()
{
    windowWidth_ = windowWidth;
    buildContent(false);
    updatePermissionStatus();  // a granted card has no Grant button, and its text more room
    const QSize room = WindowPlacement::availableRoom();
    if (WindowPlacement::neededHeight(this, content_, footer_, windowWidth) > room.height()) {
        delete content_;
        delete footer_;
        windowWidth_ = std::min(compactWidth, room.width());
        buildContent(true);
        updatePermissionStatus();
    }
    WindowPlacement::layOutWithFooter(this, content_, footer_);
    fit();
}

void OnboardingWindowController::fit()
{
    // The compact column is only as tall as it needs: the designed height
    // would leave an empty band below its cards.
    WindowPlacement::fitWithFooter(this, content_, footer_, windowWidth_, compact_ ? 0 : windowHeight);
}

void OnboardingWindowController::buildContent(bool compact)
{
    compact_ = compact;
    const int margin = compact ? 24 : 40;
    auto* content = new QWidget(this);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(margin, compact ? 10 : 20, margin, compact ? 4 : 20);
    stack->setSpacing(compact ? 10 : 24);
    if (!compact)
        stack->addStretch();
    stack->addWidget(createHeader(compact));

    auto* cards = new QVBoxLayout();
    cards->setSpacing(compact ? 8 : 16);
    screenRecordingCard_ = new PermissionCardView(QStringLiteral("rectangle.dashed.badge.record"), text("onboarding_screen_recording"),
                                                  text("onboarding_screen_recording_desc"), true, this);
    screenRecordingCard_->onGrantClicked = [self = QPointer(this)] {
        if (self)
            self->openScreenRecordingSettings();
    };
    accessibilityCard_ = new PermissionCardView(QStringLiteral("keyboard"), text("onboarding_accessibility"),
                                                text("onboarding_accessibility_desc"), false, this);
    accessibilityCard_->onGrantClicked = [self = QPointer(this)] {
        if (self)
            self->requestAccessibilityPermission();
    };
    // The width a scroll bar would take stays free, so measuring the column
    // never finds a card wider than the room it would have.
    const int columnWidth = windowWidth_ - 2 * margin - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (compact) {
        screenRecordingCard_->setCardWidth(columnWidth);
        accessibilityCard_->setCardWidth(columnWidth);
    }
    cards->addWidget(screenRecordingCard_, 0, Qt::AlignHCenter);
    cards->addWidget(accessibilityCard_, 0, Qt::AlignHCenter);
    stack->addLayout(cards);

    auto* info = new QLabel(text("onboarding_permission_info"), this);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignHCenter);
    info->setFixedWidth(compact ? columnWidth : 400);  // a wrapped label sized by its hint would be cut short
    QFont infoFont = info->font();
    infoFont.setPointSizeF(11);
    info->setFont(infoFont);
    info->setForegroundRole(QPalette::PlaceholderText);
    info->setMinimumHeight(info->heightForWidth(info->width()));
    stack->addWidget(info, 0, Qt::AlignHCenter);
    stack->addStretch();

    // Continue sits below the scrolling part, so it shows at any scale.
    footer_ = new QWidget(this);
    auto* footerLayout = new QVBoxLayout(footer_);
    footerLayout->setContentsMargins(margin, compact ? 6 : 10, margin, compact ? 8 : 20);
    continueButton_ = new QPushButton(text("btn_continue"), this);
    continueButton_->setObjectName(QStringLiteral("continueButton"));
    continueButton_->setMinimumWidth(140);
    continueButton_->setDefault(true);
    continueButton_->setEnabled(false);
    connect(continueButton_, &QPushButton::clicked, this, &OnboardingWindowController::continueClicked);
    footerLayout->addWidget(continueButton_, 0, Qt::AlignHCenter);

    content_ = content;
}

QWidget* OnboardingWindowController::createHeader(bool compact)
{
    auto* header = new QWidget(this);
    auto* icon = new QLabel(header);
    const int iconSize = compact ? 36 : 48;
    icon->setPixmap(SymbolIcons::icon(QStringLiteral("lock.shield.fill"), SymbolIcons::accent()).pixmap(iconSize, iconSize));
    icon->setAccessibleName(text("tab_permissions"));
    auto* title = new QLabel(text("onboarding_permissions_required"), header);
    title->setObjectName(QStringLiteral("onboardingTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(compact ? 18 : 22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    auto* subtitle = new QLabel(text("onboarding_permissions_subtitle"), header);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    if (compact) {
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        row->addStretch();
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* titles = new QVBoxLayout();
        titles->setSpacing(2);
        // Beside the icon, a wrapped label would take a narrow column and
        // break the title for no reason: each is as wide as its one line
        // where the window has room for that.
        const int room = windowWidth_ - 2 * 24 - iconSize - 14;
        for (QLabel* line : {title, subtitle}) {
            line->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
            line->setMinimumWidth(std::min(room, QFontMetrics(line->font()).horizontalAdvance(line->text()) + 2));
            titles->addWidget(line);
        }
        row->addLayout(titles);
        row->addStretch();
        return header;
    }
    auto* layout = new QVBoxLayout(header);
    layout->setSpacing(8);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    return header;
}

void OnboardingWindowController::openScreenRecordingSettings()
{
    permissions().requestScreenRecordingPermission();
}

void OnboardingWindowController::requestAccessibilityPermission()
{
    permissions().requestAccessibilityPermission();
}

void OnboardingWindowController::startPermissionMonitoring()
{
    stopPermissionMonitoring();
    permissionMonitorTimer_ = new QTimer(this);
    permissionMonitorTimer_->setInterval(1000);
    connect(permissionMonitorTimer_, &QTimer::timeout, this, &OnboardingWindowController::updatePermissionStatus);
    permissionMonitorTimer_->start();
}

void OnboardingWindowController::stopPermissionMonitoring()
{
    if (permissionMonitorTimer_) {
        permissionMonitorTimer_->stop();
        permissionMonitorTimer_->deleteLater();
    }
    permissionMonitorTimer_ = nullptr;
}

void OnboardingWindowController::updatePermissionStatus()
{
    const bool screenRecording = permissions().hasScreenRecordingPermission();
    const bool accessibility = permissions().hasAccessibilityPermission();
    if (screenRecordingCard_)
        screenRecordingCard_->setGranted(screenRecording);
    if (accessibilityCard_)
        accessibilityCard_->setGranted(accessibility);
    if (continueButton_) {
        continueButton_->setEnabled(screenRecording);
        continueButton_->setText(text(screenRecording ? "btn_continue" : "btn_waiting_permissions"));
    }
}

void OnboardingWindowController::continueClicked()
{
    stopPermissionMonitoring();
    if (delegate)
        delegate->onboardingDidComplete();
}

void OnboardingWindowController::show()
{
    updatePermissionStatus();
    if (!isVisible())
        fit();
    QWidget::show();
    raise();
    activateWindow();
    // Return presses Continue once it is enabled.
    continueButton_->setFocus(Qt::ActiveWindowFocusReason);
}

void OnboardingWindowController::dismiss()
{
    stopPermissionMonitoring();
    close();
}
