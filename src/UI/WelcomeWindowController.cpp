#include "UI/WelcomeWindowController.h"

#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/Theme.h"
#include "Core/SymbolIcons.h"
#include "UI/WindowPlacement.h"

#include <QHBoxLayout>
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

QLabel* label(const QString& content, const QFont& font, QWidget* parent, bool secondary = false)
{
    auto* view = new QLabel(content, parent);
    view->setFont(font);
    view->setAlignment(Qt::AlignHCenter);
    if (secondary)
        view->setForegroundRole(QPalette::PlaceholderText);
    return view;
}

struct Feature {
    const char* symbol;
    const char* titleKey;
    const char* descriptionKey;
};
constexpr Feature features[] = {
    {"camera.viewfinder", "feature_capture_region", "feature_capture_region_desc"},
    {"pin.fill", "feature_persistent_overlays", "feature_persistent_overlays_desc"},
    {"pencil.tip.crop.circle", "feature_quick_annotations", "feature_quick_annotations_desc"},
    {"arrow.counterclockwise", "feature_instant_restore", "feature_instant_restore_desc"},
};

constexpr int windowWidth = 420;
constexpr int windowHeight = 560;
}  // namespace

WelcomeWindowController::WelcomeWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setupWindow();
    setupContent();
    Logger::shared().info(QStringLiteral("WelcomeWindowController initialized"));
}

void WelcomeWindowController::setupWindow()
{
    setWindowTitle(text("welcome_to_app").arg(text("app_name")));
    setWindowIcon(SymbolIcons::appIcon());
    setObjectName(QStringLiteral("WelcomeWindow"));
}

void WelcomeWindowController::setupContent()
{
    auto* content = new QWidget(this);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(40, 50, 40, 20);
    stack->setSpacing(20);
    stack->addWidget(createAppIconView(), 0, Qt::AlignHCenter);
    auto* title = label(windowTitle(), Theme::Fonts::welcomeTitle(), content);
    title->setWordWrap(true);
    stack->addWidget(title);
    auto* subtitle = label(text("welcome_subtitle"), Theme::Fonts::secondaryLabel(), content, true);
    subtitle->setWordWrap(true);
    stack->addWidget(subtitle);
    stack->addSpacing(10);
    stack->addWidget(createFeaturesStack());
    stack->addStretch();

    // Get Started and the legal lines sit below the scrolling part, so the
    // button shows at any scale and in every language.
    footer_ = new QWidget(this);
    auto* bottom = new QVBoxLayout(footer_);
    bottom->setContentsMargins(40, 20, 40, 20);
    bottom->setSpacing(10);
    bottom->addWidget(createGetStartedButton(), 0, Qt::AlignHCenter);
    auto* legal = label(text("legal_footer_format").arg(text("company_name")), Theme::Fonts::legal(), footer_, true);
    legal->setObjectName(QStringLiteral("legalFooter"));
    legal->setWordWrap(true);
    legal->setFixedWidth(340);  // a wrapped label sized by its hint would be cut short
    legal->setMinimumHeight(legal->heightForWidth(legal->width()));
    bottom->addWidget(legal, 0, Qt::AlignHCenter);
    bottom->addWidget(createLegalLinksRow(), 0, Qt::AlignHCenter);

    // As tall as its texts need (longer in some languages), never less than
    // the designed height, and never more than the screen holds.
    content_ = content;
    WindowPlacement::layOutWithFooter(this, content_, footer_);
    WindowPlacement::fitWithFooter(this, content_, footer_, windowWidth, windowHeight);
}

QWidget* WelcomeWindowController::createAppIconView()
{
    auto* icon = new QLabel(this);
    icon->setFixedSize(100, 100);
    icon->setPixmap(SymbolIcons::appIcon().pixmap(100, 100));
    icon->setAccessibleName(text("accessibility_app_icon"));
    return icon;
}

QWidget* WelcomeWindowController::createFeaturesStack()
{
    auto* container = new QWidget(this);
    auto* stack = new QVBoxLayout(container);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    for (const Feature& feature : features)
        stack->addWidget(createFeatureRow(QString::fromLatin1(feature.symbol), text(feature.titleKey), text(feature.descriptionKey)));
    return container;
}

QWidget* WelcomeWindowController::createFeatureRow(const QString& icon, const QString& title, const QString& description)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* image = new QLabel(row);
    image->setPixmap(SymbolIcons::icon(icon, SymbolIcons::accent()).pixmap(24, 24));
    image->setFixedSize(24, 24);
    image->setAccessibleName(title);
    layout->addWidget(image, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, row);
    titleLabel->setFont(Theme::Fonts::featureTitle());
    titleLabel->setWordWrap(true);
    auto* descriptionLabel = new QLabel(description, row);
    descriptionLabel->setFont(Theme::Fonts::caption());
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    layout->addLayout(texts, 1);
    return row;
}

QPushButton* WelcomeWindowController::createGetStartedButton()
{
    getStartedButton_ = new QPushButton(text("btn_get_started"), this);
    getStartedButton_->setObjectName(QStringLiteral("getStartedButton"));
    getStartedButton_->setMinimumWidth(140);
    getStartedButton_->setDefault(true);  // Return presses it
    getStartedButton_->setAutoDefault(true);
    connect(getStartedButton_, &QPushButton::clicked, this, &WelcomeWindowController::getStartedClicked);
    return getStartedButton_;
}

QWidget* WelcomeWindowController::createLegalLinksRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(createLinkButton(text("btn_privacy"), &WelcomeWindowController::openPrivacyPolicy));
    auto* bullet = new QLabel(QStringLiteral("•"), row);
    bullet->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(bullet);
    QString terms = text("btn_terms");
    if (terms == QLatin1String("btn_terms"))
        terms = QStringLiteral("Terms of Use");
    layout->addWidget(createLinkButton(terms, &WelcomeWindowController::openTermsOfUse));
    return row;
}

QPushButton* WelcomeWindowController::createLinkButton(const QString& title, void (WelcomeWindowController::*action)())
{
    auto* button = new QPushButton(title, this);
    button->setFlat(true);
    button->setFont(Theme::Fonts::legal());
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"));
    button->setAccessibleName(title);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

void WelcomeWindowController::getStartedClicked()
{
    if (delegate)
        delegate->welcomeWindowDidClickGetStarted();
}

void WelcomeWindowController::openPrivacyPolicy()
{
    if (delegate)
        delegate->openPrivacyPolicy();
}

void WelcomeWindowController::openTermsOfUse()
{
    if (delegate)
        delegate->openTermsOfUse();
}

void WelcomeWindowController::show()
{
    if (!isVisible())
        WindowPlacement::fitWithFooter(this, content_, footer_, windowWidth, windowHeight);
    QWidget::show();
    raise();
    activateWindow();
    // Return presses Get Started from the first moment.
    getStartedButton_->setFocus(Qt::ActiveWindowFocusReason);
}

void WelcomeWindowController::dismiss()
{
    close();
}
