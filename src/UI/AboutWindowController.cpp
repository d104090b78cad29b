/*
 * Builds the About window once, in its constructor, and keeps it for every later show. The
 * constructor tries arrangements from the tallest down: it builds the content, measures it against
 * the room on the screen, and deletes and rebuilds it until one fits or the last is reached. Each
 * build sets the fields for the content, the icon and the button column afresh, and the buttons
 * are added through those fields. A click on a button runs a method that passes the request to the
 * delegate, opens the licences alert or starts a mail. Clicks on the icon arrive through an event
 * filter.
 */
#include "UI/AboutWindowController.h"

#include "Core/AppConfig.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/Theme.h"
#include "Platform/Alert.h"
#include "Platform/Desktop.h"
#include "Platform/LinkedLibraries.h"
#include "Platform/WorkspaceOpener.h"
#include "UI/WindowPlacement.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// The key is a plain Latin-1 literal. The text is looked up at the moment of the call, so a label
// keeps the language it was built in.
QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

// The colour is given as a palette role and not as a fixed colour, so the label follows a change
// of the palette.
QLabel* label(const QString& content, const QFont& font, QPalette::ColorRole role, QWidget* parent)
{
    auto* view = new QLabel(content, parent);
    view->setFont(font);
    view->setAlignment(Qt::AlignHCenter);
    view->setForegroundRole(role);
    return view;
}

// The single column gets exactly windowWidth and at least windowHeight. For two columns
// compactWidth is the least width wanted: wider content widens the window, up to the room on the
// screen.
constexpr int windowWidth = 320;
constexpr int windowHeight = 500;
constexpr int compactWidth = 640;

// The theme's camera icon stands in when the built-in picture cannot be loaded.
QIcon applicationIcon()
{
    QIcon icon(QStringLiteral(":/icons/pelloquin.svg"));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("camera-photo"));
    return icon;
}

}  // namespace

AboutWindowController::AboutWindowController(AboutWindowDelegate* delegate, QStringList preferredLanguages, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , delegate_(delegate)
{
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(text("menu.about"));
    // Its texts stay in this language while it is open, and so does its
    // direction: a change of language in Settings never mirrors it.
    setLayoutDirection(LanguageManager::shared().layoutDirection());
    setAttribute(Qt::WA_DeleteOnClose, false);
    // One column where the screen holds it; where it is lower than that
    // (1080p at 2x), two columns side by side, and where even these are
    // taller than the screen (1366x768 at 2x), the buttons two by two, and
    // at last a smaller icon, so nothing scrolls.
    const bool withNote = translationNoteApplies(preferredLanguages);
    // The single column is built first because the loop below judges the content that already
    // exists, not the layout its variable names.
    setupContent(withNote, Layout::column);
    int width = windowWidth;
    int minimumHeight = windowHeight;
    const QSize room = WindowPlacement::availableRoom();
    for (const Layout layout : {Layout::besideButtons, Layout::besideButtonGrid, Layout::besideButtonsSmallIcon,
                                Layout::besideButtonGridSmallIcon}) {
        // Height and width must both fit. The height is measured at the width chosen for this
        // arrangement, since wrapped text grows taller as it gets narrower.
        if (WindowPlacement::neededHeight(this, content_, nullptr, width) <= room.height()
            && content_->minimumSizeHint().width() <= room.width())
            break;
        // Deleting content_ takes the labels, spacers, icon and buttons with it, as adding them to
        // its layouts made them its children. icon_ and buttonColumn_ dangle until setupContent
        // sets them again, so nothing may use them in between. The last arrangement is kept
        // without a check of its own.
        delete content_;
        setupContent(withNote, layout);
        // The room on the screen has the last word: content asking for 700 on a screen with room
        // for 683 gives max(640, 700) = 700, then min(700, 683) = 683. Content asking for 500 gets
        // 640.
        width = std::min(std::max(compactWidth, content_->minimumSizeHint().width()), room.width());
        minimumHeight = 0;  // as tall as the columns
    }
    WindowPlacement::layOutWithFooter(this, content_, nullptr);
    WindowPlacement::fitWithFooter(this, content_, nullptr, width, minimumHeight);
}

// Makes a new content_ without removing an earlier one, so the caller deletes that first. The
// labels go into `stack` and the buttons into buttonColumn_. In the single column both are the
// same layout and the order of the calls is the order on the screen; otherwise they stand side by
// side.
void AboutWindowController::setupContent(bool withTranslationNote, Layout layout)
{
    const bool compact = layout != Layout::column;
    const bool smallIcon = layout == Layout::besideButtonsSmallIcon || layout == Layout::besideButtonGridSmallIcon;
    const int above = int(smallIcon ? Theme::Layout::small : Theme::Layout::large);
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout();
    stack->setSpacing(8);
    stack->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (compact) {
        auto* columns = new QHBoxLayout(content_);
        columns->setContentsMargins(20, 0, 20, 20);
        columns->setSpacing(32);
        buttonColumn_ = new QVBoxLayout();
        buttonColumn_->setSpacing(8);
        buttonColumn_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The same space as above the icon, so both columns start at one height.
        buttonColumn_->addWidget(createSpacer(above));
        // `stack` joins the content's layout while still empty; widgets added to it from here on
        // become children of content_ at once. The spacer already in buttonColumn_ follows when
        // that layout is added.
        columns->addLayout(stack);
        columns->addLayout(buttonColumn_);
    } else {
        content_->setLayout(stack);
        stack->setContentsMargins(20, 0, 20, 20);
        buttonColumn_ = stack;
    }
    const int iconSize = int(Theme::Layout::largeIconSize) / (smallIcon ? 2 : 1);

    stack->addWidget(createSpacer(above));
    // The window is the parent for a moment only: the layout hands the icon to content_ below. The
    // event filter stays with the window, which outlives each content it builds.
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("aboutIcon"));
    icon_->setFixedSize(iconSize, iconSize);
    icon_->setPixmap(applicationIcon().pixmap(iconSize, iconSize));
    icon_->setAccessibleName(text("accessibility_app_icon"));
    icon_->installEventFilter(this);
    stack->addWidget(icon_, 0, Qt::AlignHCenter);
    stack->addWidget(createSpacer(int(Theme::Layout::small)));
    stack->addWidget(label(text("app_name"), Theme::Fonts::heroTitle(), QPalette::WindowText, this));
    const QString version = text("label_version") + u' ' + AppConfig::appVersion() + QStringLiteral(" (")
        + text("label_build") + u' ' + AppConfig::appBuild() + u')';
    auto* versionLabel = label(version, Theme::Fonts::secondaryLabel(), QPalette::PlaceholderText, this);
    versionLabel->setObjectName(QStringLiteral("aboutVersion"));
    versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);  // users paste it into bug reports
    stack->addWidget(versionLabel);
    stack->addWidget(createSpacer(int(Theme::Layout::medium)));
    stack->addWidget(label(text("label_copyright_format").arg(text("company_name")), Theme::Fonts::caption(),
                           QPalette::PlaceholderText, this));
    stack->addWidget(label(text("label_rights_reserved"), Theme::Fonts::caption(), QPalette::PlaceholderText, this));

    // A text equal to its own key counts as untranslated, and the English words take its place.
    QString terms = text("btn_terms");
    if (terms == QLatin1String("btn_terms"))
        terms = QStringLiteral("Terms of Use");
    // One under another the five buttons were taller than a 1366x768
    // screen at 2x leaves (with the note on the translation).
    if (layout == Layout::besideButtonGrid || layout == Layout::besideButtonGridSmallIcon) {
        buttonGrid_ = new QGridLayout();
        buttonGrid_->setSpacing(8);
        buttonColumn_->addLayout(buttonGrid_);
    }
    addButton(QStringLiteral("licensesButton"), text("btn_licenses"), &AboutWindowController::showLicenses);
    addButton(QStringLiteral("checkUpdatesButton"), text("btn_check_updates"), &AboutWindowController::checkForUpdates);
    addButton(QStringLiteral("helpButton"), text("menu.help.title"), &AboutWindowController::showHelp);
    addButton(QStringLiteral("privacyButton"), text("btn_privacy"), &AboutWindowController::openPrivacyPolicy);
    addButton(QStringLiteral("termsButton"), terms, &AboutWindowController::openTermsOfUse);
    // Ends the grid after the five buttons. The button for translation errors then goes into the
    // column beneath its note; with the grid still set it would land beside the terms button,
    // above the note.
    buttonGrid_ = nullptr;

    if (withTranslationNote) {
        buttonColumn_->addWidget(createSpacer(int(Theme::Layout::medium)));
        auto* note = label(text("translation_warning_message"), Theme::Fonts::caption(), QPalette::PlaceholderText, this);
        note->setObjectName(QStringLiteral("translationNote"));
        note->setWordWrap(true);
        // Centred by its hint, a wrapped label is squeezed to a narrow column
        // and cut off at the bottom: it takes the whole line width instead.
        note->setFixedWidth(260);
        // The height follows from the width fixed just before, so the order matters:
        // heightForWidth must be asked for the final 260 pixels.
        note->setMinimumHeight(note->heightForWidth(note->width()));
        buttonColumn_->addWidget(note, 0, Qt::AlignHCenter);
        buttonColumn_->addWidget(createSpacer(int(Theme::Layout::small)));
        addButton(QStringLiteral("reportTranslationButton"), text("report_translation_error"),
                  &AboutWindowController::reportTranslationError);
    }
    stack->addStretch();
    // In the single column buttonColumn_ is `stack` itself, which has its stretch already.
    if (buttonColumn_ != stack)
        buttonColumn_->addStretch();
    // Comes last because it measures the finished buttons: one added later would keep its own
    // width.
    giveButtonsOneWidth();
}

// One column of buttons reads as one list only when its buttons line up:
// each is as wide as the widest title needs.
void AboutWindowController::giveButtonsOneWidth()
{
    // Searches the whole window at any depth. Buttons of a rejected arrangement are gone with its
    // content and do not count.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    int widest = 0;
    for (const QPushButton* button : buttons)
        widest = std::max(widest, button->sizeHint().width());
    for (QPushButton* button : buttons)
        button->setMinimumWidth(widest);
}

QWidget* AboutWindowController::createSpacer(int height)
{
    auto* spacer = new QWidget(this);
    spacer->setFixedHeight(height);
    return spacer;
}

// Puts the button into the grid while buttonGrid_ is set, otherwise at the end of buttonColumn_,
// so the caller steers it through these two fields. The action must be a method without arguments;
// the checked state that clicked carries is dropped.
QPushButton* AboutWindowController::addButton(const QString& objectName, const QString& title,
                                              void (AboutWindowController::*action)())
{
    auto* button = new QPushButton(title, this);
    button->setObjectName(objectName);
    button->setAccessibleName(title);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, action);
    if (buttonGrid_) {
        // Counted before the button is added, this is its index from 0, and the grid fills row by
        // row: index 2 goes to row 1, column 0, and the fifth button, index 4, to row 2, column 0.
        const int placed = buttonGrid_->count();
        buttonGrid_->addWidget(button, placed / 2, placed % 2);
    } else {
        buttonColumn_->addWidget(button, 0, Qt::AlignHCenter);
    }
    return button;
}

// Hides QWidget::show, which is not virtual: called through a QWidget pointer, the window appears
// without being centred or raised.
void AboutWindowController::show()
{
    Desktop& desktop = Desktop::shared();
    auto screen = desktop.screenContaining(desktop.pointerLocation());
    if (!screen)
        screen = desktop.primaryScreen();
    if (screen) {
        const GlobalRect visible = screen->visibleFrame;
        const double w = width();
        const double h = height();
        // The frame is set before the window is shown, so it does not appear elsewhere and jump.
        // On a visible frame from 0 to 1920 a window 320 wide starts at 960 - 160 = 800. Without a
        // screen the position is left as it is.
        desktop.setFrame(this, GlobalRect(visible.midX() - w / 2, visible.midY() - h / 2, w, h));
    }
    QWidget::show();
    raise();
    activateWindow();
}

QStringList AboutWindowController::defaultPreferredLanguages()
{
    return LanguageManager::shared().preferredLanguages();
}

bool AboutWindowController::translationNoteApplies(const QStringList& preferredLanguages)
{
    // The C locale of an unconfigured session is the untranslated one.
    const QString first = preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    // Only the first language counts: "fr" before "en" brings the note, "en_GB" before "fr" does
    // not. The prefix covers the regional forms of English.
    return !first.startsWith(QLatin1String("en")) && first != u"C" && first != u"POSIX";
}

QUrl AboutWindowController::translationErrorMailURL(const QString& address, const QString& subject, const QString& body)
{
    // The parts are encoded before they are joined, so the "?", "&" and "=" written here are the
    // only separators: a subject "A & B" becomes "A%20%26%20B". The "@" of the address is left as
    // it is.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject="
        + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString AboutWindowController::licensesText()
{
    QString libraries;
    // The libraries come from LinkedLibraries, one notice to a line; the texts around them are
    // translated.
    for (const LinkedLibrary& library : LinkedLibraries::all())
        libraries += library.notice() + u'\n';
    return text("license_text_header") + text("license_runtime") + u'\n' + libraries + text("license_update_framework")
        + u'\n' + text("license_logmanager") + text("license_text_footer");
}

void AboutWindowController::showLicenses()
{
    Alert::Request request;
    request.messageText = text("btn_licenses");
    request.informativeText = licensesText();
    request.buttons = {text("ok")};
    Alert::shared().run(request);
}

// Like the three methods after it, does nothing when the window was built without a delegate.
void AboutWindowController::checkForUpdates()
{
    if (delegate_)
        delegate_->checkForUpdates();
}

void AboutWindowController::showHelp()
{
    if (delegate_)
        delegate_->showHelp();
}

void AboutWindowController::openPrivacyPolicy()
{
    if (delegate_)
        delegate_->openPrivacyPolicy();
}

void AboutWindowController::openTermsOfUse()
{
    if (delegate_)
        delegate_->openTermsOfUse();
}

void AboutWindowController::reportTranslationError()
{
    const QUrl url = translationErrorMailURL(AppConfig::supportEmail, text("email_subject_translation"),
                                             text("email_body_translation"));
    if (url.isValid())
        WorkspaceOpener::shared().open(url);
}

void AboutWindowController::handleIconClick(Qt::KeyboardModifiers modifiers)
{
    if (!modifiers.testFlag(Qt::AltModifier))
        return;
    if (qEnvironmentVariable("PELLOQUIN_ENABLE_TEST_CRASH") != QLatin1String("1"))
        return;
    Logger::shared().warning(QStringLiteral("Debug crash triggered by user"));
    // The signal ends the process without running destructors, so the warning is given up to a
    // second to reach the log first.
    Logger::shared().waitForPendingWrites(std::chrono::seconds(1));
    std::fputs("Fatal error: Debug Test Crash triggered from About Window\n", stderr);
    // A signal, like a real fault: it ends the process and leaves no report.
    std::raise(SIGTRAP);
    // Reached only when SIGTRAP is ignored or a handler returns from it; the process ends here all
    // the same.
    std::abort();
}

// As a dialog it is a peer of the pinned captures, which window managers
// keep above the program's ordinary windows; it floats above them, raised
// whenever it gets the keyboard.
bool AboutWindowController::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        raise();
    return QWidget::event(event);
}

bool AboutWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // A click soon after another arrives as a double click; it is a click all the same.
    const bool pressed = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // Looks on without consuming: the event goes on to the base class whether or not it was a
    // click on the icon. The cast below relies on the type checked here.
    if (watched == icon_ && pressed) {
        auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton)
            handleIconClick(click->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}
