/*
 * Builds a card of fixed width whose last place holds either a button or a status icon, and keeps
 * its minimum height at what its wrapped texts need. setupContent() makes the children once;
 * setGranted() then swaps button and icon and changes the border. Changes of font, style, layout,
 * width or state end in fitHeight(), which measures against cardWidth_. A click only calls the
 * owner's callback: the card looks granted once setGranted() is called.
 */
#include "UI/PermissionCardView.h"

#include "Core/LanguageManager.h"
#include "Core/SymbolIcons.h"
#include "Core/Theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int cardMinimumHeight = 80;
// The selector names the class, so the border and background stay off the labels and the button
// inside.
const char* neutralStyle = "PermissionCardView { border: 1px solid palette(mid); border-radius: 12px; background: palette(base); }";
const char* grantedStyle = "PermissionCardView { border: 1px solid rgba(52,199,89,128); border-radius: 12px; background: rgba(52,199,89,13); }";
}  // namespace

PermissionCardView::PermissionCardView(const QString& icon, const QString& title, const QString& description,
                                       bool isRequired, QWidget* parent)
    : QWidget(parent)
{
    // Without this attribute a QWidget subclass does not paint the background and border of its
    // style sheet.
    setAttribute(Qt::WA_StyledBackground);
    // As wide as designed, and as tall as its explanation needs: cut to one
    // line, it lost the words that say which permission is optional.
    setFixedWidth(cardWidth_);
    setMinimumHeight(cardMinimumHeight);
    setStyleSheet(QString::fromLatin1(neutralStyle));
    setupContent(icon, title, description, isRequired);
    fitHeight();
}

bool PermissionCardView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutRequest:
        fitHeight();
        break;
    default:
        break;
    }
    return handled;
}

void PermissionCardView::fitHeight()
{
    // A style change can arrive from the constructor's setStyleSheet() before the children exist.
    // The button is made last, so once it is there the title and the badge are settled too.
    if (!layout() || !grantButton_)
        return;  // still being built
    // A wrapped title beside a stretch takes a narrow column of its own and
    // broke two short words onto two lines: it is as wide as its one line
    // where the card has room for that.
    int titleRoom = cardWidth_ - 16 - 32 - 12 - 12 - std::max(20, grantButton_->sizeHint().width()) - 16;
    // With a button 80 wide the title has 460 - 16 - 32 - 12 - 12 - 80 - 16 = 292; a required
    // badge 60 wide leaves it 224.
    if (badge_)
        titleRoom -= badge_->sizeHint().width() + 8;
    const int titleLine = QFontMetrics(titleLabel_->font()).horizontalAdvance(titleLabel_->text()) + 2;
    // A title longer than the room gets only the room as its minimum, and wraps.
    titleLabel_->setMinimumWidth(std::max(0, std::min(titleRoom, titleLine)));
    const int needed = std::max(cardMinimumHeight, layout()->totalHeightForWidth(cardWidth_));
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

void PermissionCardView::setCardWidth(int width)
{
    // The field must be set before fitHeight() runs, as that wraps the texts at cardWidth_ and not
    // at width().
    cardWidth_ = width;
    setFixedWidth(width);
    fitHeight();
}

void PermissionCardView::setupContent(const QString& icon, const QString& title, const QString& description, bool isRequired)
{
    auto* row = new QHBoxLayout(this);
    // fitHeight() counts these margins, the spacing and the symbol and icon sizes by hand, as it
    // does the badge's gap of 8; they must change together.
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
    titleLabel_ = new QLabel(title, this);
    titleLabel_->setWordWrap(true);
    titleLabel_->setObjectName(QStringLiteral("cardTitle"));
    QFont titleFont = titleLabel_->font();
    titleFont.setPointSizeF(14);
    titleFont.setWeight(QFont::DemiBold);
    titleLabel_->setFont(Theme::Fonts::weightedFor(titleFont, title));
    titleRow->addWidget(titleLabel_);
    if (isRequired) {
        badge_ = new QLabel(LanguageManager::shared().string("label_required"), this);
        QFont badgeFont = badge_->font();
        badgeFont.setPointSizeF(10);
        badgeFont.setWeight(QFont::Medium);
        badge_->setFont(badgeFont);
        badge_->setStyleSheet("color: rgb(255,149,0);");
        titleRow->addWidget(badge_, 0, Qt::AlignTop);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* descriptionLabel = new QLabel(description, this);
    descriptionLabel->setObjectName(QStringLiteral("cardDescription"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setToolTip(description);
    QFont descriptionFont = descriptionLabel->font();
    descriptionFont.setPointSizeF(11);
    descriptionLabel->setFont(descriptionFont);
    descriptionLabel->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(descriptionLabel);
    row->addLayout(texts, 1);

    // A hidden widget takes no room in the layout, so the icon and the button share one place, and
    // the card starts out as not granted.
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
    fitHeight();  // the text's column is wider without the Grant button
}

void PermissionCardView::grantClicked()
{
    // Read at click time, so the owner may set the callback after construction; left empty, a
    // click does nothing.
    if (onGrantClicked)
        onGrantClicked();
}
