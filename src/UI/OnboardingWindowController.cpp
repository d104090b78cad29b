#include "UI/OnboardingWindowController.h"

#include "Core/LanguageManager.h"
#include "Core/SymbolIcons.h"
#include "UI/PermissionCardView.h"
#include "UI/WindowPlacement.h"

#include "Utilities/PermissionManager.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

constexpr int windowWidth = 560;
constexpr int windowHeight = 480;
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

void OnboardingWindowController::setupContent()
{
    auto* content = new QWidget(this);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(40, 20, 40, 20);
    stack->setSpacing(24);
    stack->addStretch();
    stack->addWidget(createHeader());

    auto* cards = new QVBoxLayout();
    cards->setSpacing(16);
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
    cards->addWidget(screenRecordingCard_, 0, Qt::AlignHCenter);
    cards->addWidget(accessibilityCard_, 0, Qt::AlignHCenter);
    stack->addLayout(cards);

    auto* info = new QLabel(text("onboarding_permission_info"), this);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignHCenter);
    info->setFixedWidth(400);  // a wrapped label sized by its hint would be cut short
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
    footerLayout->setContentsMargins(40, 10, 40, 20);
    continueButton_ = new QPushButton(text("btn_continue"), this);
    continueButton_->setObjectName(QStringLiteral("continueButton"));
    continueButton_->setMinimumWidth(140);
    continueButton_->setDefault(true);
    continueButton_->setEnabled(false);
    connect(continueButton_, &QPushButton::clicked, this, &OnboardingWindowController::continueClicked);
    footerLayout->addWidget(continueButton_, 0, Qt::AlignHCenter);

    content_ = content;
    WindowPlacement::layOutWithFooter(this, content_, footer_);
    updatePermissionStatus();
    WindowPlacement::fitWithFooter(this, content_, footer_, windowWidth, windowHeight);
}

QWidget* OnboardingWindowController::createHeader()
{
    auto* header = new QWidget(this);
    auto* layout = new QVBoxLayout(header);
    layout->setSpacing(8);
    auto* icon = new QLabel(header);
    icon->setPixmap(SymbolIcons::icon(QStringLiteral("lock.shield.fill"), SymbolIcons::accent()).pixmap(48, 48));
    icon->setAccessibleName(text("tab_permissions"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(text("onboarding_permissions_required"), header);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    layout->addWidget(title);
    auto* subtitle = new QLabel(text("onboarding_permissions_subtitle"), header);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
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
        WindowPlacement::fitWithFooter(this, content_, footer_, windowWidth, windowHeight);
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
