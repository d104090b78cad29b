/*
 * Builds the welcome window as a column of icon, title and features above a footer with Get
 * Started and the legal links. The constructor first builds the designed column, measures it
 * against the screen and, where it is too tall, replaces it with the compact one. setupContent()
 * only leaves the two halves in content_ and footer_; WindowPlacement then puts them into the
 * window and sizes it. The choice made there stays in compact_ and windowWidth_, which fit() uses
 * again when a hidden window is shown. Button presses go to the delegate, and do nothing while
 * none is set.
 */
#include "UI/WelcomeWindowController.h"

#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/Theme.h"
#include "Core/SymbolIcons.h"
#include "UI/WindowPlacement.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QFontMetrics>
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

// The secondary colour is a palette role and not a fixed colour, so it follows the palette in use.
QLabel* label(const QString& content, const QFont& font, QWidget* parent, bool secondary = false)
{
    auto* view = new QLabel(content, parent);
    view->setFont(font);
    view->setAlignment(Qt::AlignHCenter);
    if (secondary)
        view->setForegroundRole(QPalette::PlaceholderText);
    return view;
}

// Holds a symbol name and text keys, not texts: the keys are looked up when the rows are built, in
// the language chosen at that time.
struct Feature {
    const char* symbol;
    const char* titleKey;
    const char* descriptionKey;
};
// The order is the reading order: top to bottom in the designed column, and row by row in the
// compact grid.
constexpr Feature features[] = {
    {"camera.viewfinder", "feature_capture_region", "feature_capture_region_desc"},
    {"pin.fill", "feature_persistent_overlays", "feature_persistent_overlays_desc"},
    {"pencil.tip.crop.circle", "feature_quick_annotations", "feature_quick_annotations_desc"},
    {"arrow.counterclockwise", "feature_instant_restore", "feature_instant_restore_desc"},
};

// The designed width is used as it stands and the height is a minimum, while the compact width is
// an upper limit that a narrower screen reduces.
constexpr int windowWidth = 420;
constexpr int windowHeight = 560;
constexpr int compactWidth = 640;
}  // namespace

WelcomeWindowController::WelcomeWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    // Must come before setupContent(), which takes its headline from windowTitle().
    setupWindow();
    // As tall as its texts need (longer in some languages), never less than
    // the designed height, and never more than the screen holds; where the
    // screen is lower than the designed column needs, the compact one.
    setupContent(false);
    windowWidth_ = windowWidth;
    const QSize room = WindowPlacement::availableRoom();
    if (WindowPlacement::neededHeight(this, content_, footer_, windowWidth) > room.height()) {
        // Both halves are children of this window, so they would stay in it if only the pointers
        // were replaced. Get Started goes with the footer; getStartedButton_ is valid again once
        // setupContent() has made the new one.
        delete content_;
        delete footer_;
        setupContent(true);
        // On a screen with room for 600 the window becomes 600 wide, on one with room for 1000 it
        // stays at 640.
        windowWidth_ = std::min(compactWidth, room.width());
    }
    // Has to precede fit(), which looks for the scroll area among the parents of content_, and
    // this call creates it.
    WindowPlacement::layOutWithFooter(this, content_, footer_);
    fit();
    Logger::shared().info(QStringLiteral("WelcomeWindowController initialized"));
}

void WelcomeWindowController::fit()
{
    // The compact column is only as tall as it needs: the designed height
    // left an empty band between its features and Get Started.
    WindowPlacement::fitWithFooter(this, content_, footer_, windowWidth_, compact_ ? 0 : windowHeight);
}

void WelcomeWindowController::setupWindow()
{
    setWindowTitle(text("welcome_to_app").arg(text("app_name")));
    setWindowIcon(SymbolIcons::appIcon());
    setObjectName(QStringLiteral("WelcomeWindow"));
}

// Can run a second time once the caller has deleted the first pair of widgets. Neither half is in
// a layout of the window yet, so the caller can still measure and discard them.
void WelcomeWindowController::setupContent(bool compact)
{
    compact_ = compact;
    auto* content = new QWidget(this);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(compact ? 24 : 40, compact ? 12 : 50, compact ? 24 : 40, compact ? 4 : 20);
    stack->setSpacing(compact ? 10 : 20);
    auto* title = label(windowTitle(), Theme::Fonts::welcomeTitle(), content);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    title->setWordWrap(true);
    auto* subtitle = label(text("welcome_subtitle"), Theme::Fonts::secondaryLabel(), content, true);
    subtitle->setWordWrap(true);
    if (compact) {
        auto* header = new QHBoxLayout();
        header->setSpacing(16);
        header->addStretch();
        header->addWidget(createAppIconView(56), 0, Qt::AlignVCenter);
        auto* titles = new QVBoxLayout();
        titles->setSpacing(2);
        // Replaces the centring that label() sets. Leading means the side where reading starts, so
        // the texts stay next to the icon in right-to-left languages too.
        title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        subtitle->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        // Beside the icon, a wrapped label would take a narrow column and
        // break the title for no reason: each is as wide as its one line
        // where the window has room for that.
        const int room = compactWidth - 2 * 24 - 56 - 16;
        // The room is 640 - 48 - 56 - 16 = 520. A title 300 wide gets a minimum of 302 and stays
        // on one line; one 700 wide gets 520 and wraps.
        for (QLabel* line : {title, subtitle})
            line->setMinimumWidth(std::min(room, QFontMetrics(line->font()).horizontalAdvance(line->text()) + 2));
        titles->addWidget(title);
        titles->addWidget(subtitle);
        header->addLayout(titles);
        header->addStretch();
        stack->addLayout(header);
    } else {
        stack->addWidget(createAppIconView(100), 0, Qt::AlignHCenter);
        stack->addWidget(title);
        stack->addWidget(subtitle);
        stack->addSpacing(10);
    }
    stack->addWidget(createFeaturesStack(compact));
    // Takes up spare height, so the features stay up under the title when the window is taller
    // than its content.
    stack->addStretch();

    // Get Started and the legal lines sit below the scrolling part, so the
    // button shows at any scale and in every language.
    footer_ = new QWidget(this);
    auto* bottom = new QVBoxLayout(footer_);
    bottom->setContentsMargins(compact ? 24 : 40, compact ? 6 : 20, compact ? 24 : 40, compact ? 8 : 20);
    bottom->setSpacing(compact ? 4 : 10);
    bottom->addWidget(createGetStartedButton(), 0, Qt::AlignHCenter);
    auto* legal = label(text("legal_footer_format").arg(text("company_name")), Theme::Fonts::legal(), footer_, true);
    legal->setObjectName(QStringLiteral("legalFooter"));
    legal->setWordWrap(true);
    legal->setFixedWidth(compact ? compactWidth - 2 * 24 - 40 : 340);  // a wrapped label sized by its hint would be cut short
    // Relies on the fixed width set just before: width() is then 340, or 640 - 48 - 40 = 552 when
    // compact, and the height is that of the text wrapped to it.
    legal->setMinimumHeight(legal->heightForWidth(legal->width()));
    bottom->addWidget(legal, 0, Qt::AlignHCenter);
    bottom->addWidget(createLegalLinksRow(), 0, Qt::AlignHCenter);
    content_ = content;
}

QWidget* WelcomeWindowController::createAppIconView(int size)
{
    auto* icon = new QLabel(this);
    icon->setFixedSize(size, size);
    icon->setPixmap(SymbolIcons::appIcon().pixmap(size, size));
    // The label shows only a picture, so a screen reader needs a name to read out.
    icon->setAccessibleName(text("accessibility_app_icon"));
    return icon;
}

QWidget* WelcomeWindowController::createFeaturesStack(bool compact)
{
    auto* container = new QWidget(this);
    container->setObjectName(QStringLiteral("features"));
    if (compact) {
        auto* grid = new QGridLayout(container);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(20);
        grid->setVerticalSpacing(10);
        int index = 0;
        for (const Feature& feature : features) {
            // Fills the grid two to a row: index 1 goes to row 0, column 1, and index 2 to row 1,
            // column 0.
            grid->addWidget(createFeatureRow(QString::fromLatin1(feature.symbol), text(feature.titleKey), text(feature.descriptionKey)),
                            index / 2, index % 2, Qt::AlignTop);
            ++index;
        }
        // Equal stretch shares spare width evenly between the two columns.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        return container;
    }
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
    // Kept at the top, so the symbol stays level with the title when the description wraps.
    layout->addWidget(image, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, row);
    titleLabel->setFont(Theme::Fonts::weightedFor(Theme::Fonts::featureTitle(), title));
    titleLabel->setWordWrap(true);
    auto* descriptionLabel = new QLabel(description, row);
    descriptionLabel->setFont(Theme::Fonts::caption());
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    // The stretch gives the texts the width left beside the symbol, which their word wrap fills.
    layout->addLayout(texts, 1);
    return row;
}

QPushButton* WelcomeWindowController::createGetStartedButton()
{
    getStartedButton_ = new QPushButton(text("btn_get_started"), this);
    getStartedButton_->setObjectName(QStringLiteral("getStartedButton"));
    getStartedButton_->setMinimumWidth(140);
    getStartedButton_->setDefault(true);  // Return presses it
    // A focused push button outside a dialog answers Return only when it is default or
    // auto-default; show() supplies the focus.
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
    // A lookup that gives back the key itself means there is no text for it, and the English
    // wording is used so that the key does not show.
    if (terms == QLatin1String("btn_terms"))
        terms = QStringLiteral("Terms of Use");
    layout->addWidget(createLinkButton(terms, &WelcomeWindowController::openTermsOfUse));
    return row;
}

// Takes the slot as a pointer to member, so both legal links share one look and differ only in
// title and action. The layout that receives the button becomes responsible for its parent.
QPushButton* WelcomeWindowController::createLinkButton(const QString& title, void (WelcomeWindowController::*action)())
{
    auto* button = new QPushButton(title, this);
    button->setFlat(true);
    button->setFont(Theme::Fonts::legal());
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"));
    button->setAccessibleName(title);
    // Leaves Get Started as the one button here that is set to auto-default.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

// The delegate is looked up at the click, so it can be set after construction. The window does not
// close itself: its owner decides what follows and calls dismiss().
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

// Hides QWidget::show(), which is not virtual: a call through a QWidget pointer shows the window
// without the fitting, raising and focus done here.
void WelcomeWindowController::show()
{
    // fit() also centres the window, so one that is already visible is left where the user has
    // moved it.
    if (!isVisible())
        fit();
    QWidget::show();
    raise();
    activateWindow();
    // Return presses Get Started from the first moment.
    getStartedButton_->setFocus(Qt::ActiveWindowFocusReason);
}

// Closing only hides the window, since Qt::WA_DeleteOnClose is not set here; the owner can show it
// again, and it is then fitted anew.
void WelcomeWindowController::dismiss()
{
    close();
}
