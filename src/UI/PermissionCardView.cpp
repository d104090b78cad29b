#include "UI/PermissionCardView.h"

#include "Core/LanguageManager.h"
#include "Core/SymbolIcons.h"
#include "UI/ElidedLabel.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const char* neutralStyle = "PermissionCardView { border: 1px solid palette(mid); border-radius: 12px; background: palette(base); }";
const char* grantedStyle = "PermissionCardView { border: 1px solid rgba(52,199,89,128); border-radius: 12px; background: rgba(52,199,89,13); }";
}  // namespace

PermissionCardView::PermissionCardView(const QString& icon, const QString& title, const QString& description,
                                       bool isRequired, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(460, 80);
    setStyleSheet(QString::fromLatin1(neutralStyle));
    setupContent(icon, title, description, isRequired);
}

void PermissionCardView::setupContent(const QString& icon, const QString& title, const QString& description, bool isRequired)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    auto* symbolView = new QLabel(this);
    symbolView->setPixmap(SymbolIcons::icon(icon, SymbolIcons::accent()).pixmap(32, 32));
    symbolView->setFixedSize(32, 32);
    symbolView->setAccessibleName(title);
    row->addWidget(symbolView);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    auto* titleLabel = new ElidedLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("cardTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setPointSizeF(14);
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    titleRow->addWidget(titleLabel);
    if (isRequired) {
        badge_ = new QLabel(LanguageManager::shared().string("label_required"), this);
        QFont badgeFont = badge_->font();
        badgeFont.setPointSizeF(10);
        badgeFont.setWeight(QFont::Medium);
        badge_->setFont(badgeFont);
        badge_->setStyleSheet("color: rgb(255,149,0);");
        titleRow->addWidget(badge_);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* descriptionLabel = new ElidedLabel(description, this);
    descriptionLabel->setObjectName(QStringLiteral("cardDescription"));
    QFont descriptionFont = descriptionLabel->font();
    descriptionFont.setPointSizeF(11);
    descriptionLabel->setFont(descriptionFont);
    descriptionLabel->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(descriptionLabel);
    row->addLayout(texts, 1);

    statusIcon_ = new QLabel(this);
    statusIcon_->setFixedSize(20, 20);
    statusIcon_->hide();
    row->addWidget(statusIcon_);

    grantButton_ = new QPushButton(LanguageManager::shared().string("btn_grant"), this);
    connect(grantButton_, &QPushButton::clicked, this, &PermissionCardView::grantClicked);
    row->addWidget(grantButton_);
}

void PermissionCardView::setGranted(bool granted)
{
    isGranted_ = granted;
    grantButton_->setVisible(!granted);
    statusIcon_->setVisible(granted);
    if (granted) {
        statusIcon_->setPixmap(SymbolIcons::icon(QStringLiteral("checkmark.circle.fill")).pixmap(20, 20));
        statusIcon_->setAccessibleName(LanguageManager::shared().string(QStringLiteral("perm_granted")));
    }
    setStyleSheet(QString::fromLatin1(granted ? grantedStyle : neutralStyle));
}

void PermissionCardView::grantClicked()
{
    if (onGrantClicked)
        onGrantClicked();
}
