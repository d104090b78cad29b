#include "UI/PreferencesWindowController.h"

#include "Core/AppNotifications.h"
#include "Core/LanguageManager.h"
#include "Platform/WorkspacePresence.h"
#include "UI/AppearancePreferencesViewController.h"
#include "UI/GeneralPreferencesViewController.h"
#include "UI/PermissionsPreferencesViewController.h"
#include "UI/ToolsPreferencesViewController.h"
#include "UI/WindowPlacement.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QIcon>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

// Toolbar order. The Tools pane's button reads "label_tools_tab", not the
// pane's own title key.
struct PaneInfo {
    const char* objectName;
    const char* themeIcon;  // used where the icon theme has it
    const char* ownIcon;    // ours otherwise
    const char* labelKey;
    const char* descriptionKey;
};
const PaneInfo paneInfo[] = {
    {"generalTab", "preferences-system", ":/icons/settings-general.svg", "section_general", "accessibility_general"},
    {"appearanceTab", "preferences-desktop-theme", ":/icons/settings-appearance.svg", "section_appearance", "accessibility_appearance"},
    {"toolsTab", "applications-utilities", ":/icons/settings-tools.svg", "label_tools_tab", "accessibility_tools"},
    {"permissionsTab", "security-high", ":/icons/settings-permissions.svg", "tab_permissions", "tab_permissions"},
};

}  // namespace

PreferencesWindowController::PreferencesWindowController(PreferencesWindowDelegate* delegate, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("PreferencesWindow"));
    setWindowTitle(text("title_preferences"));
    setupTabs(delegate);

    // Escape only hides, so the window keeps its X window and its place.
    // Closing it from the title bar is a real close (a close that refused
    // would also refuse the application's own quit); showWindow() then
    // brings it back where it was.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);

    createWinId();
    fitRoomOfPointerScreen();
    placeOnPointerScreen();
}

PreferencesWindowController::~PreferencesWindowController() = default;

void PreferencesWindowController::setupTabs(PreferencesWindowDelegate* delegate)
{
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("settingsToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(QSize(24, 24));

    // The toolbar's buttons are made before the panes, so Tab reaches them
    // first, then the controls of the pane shown, in reading order.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        const PaneInfo& info = paneInfo[i];
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(info.themeIcon), QIcon(QString::fromLatin1(info.ownIcon)));
        QAction* action = toolBar_->addAction(icon, text(info.labelKey));
        action->setObjectName(QString::fromLatin1(info.objectName));
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { selectPane(i); });
        paneActions_ << action;
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action))) {
            button->setObjectName(QString::fromLatin1(info.objectName) + QStringLiteral("Button"));
            button->setFocusPolicy(Qt::TabFocus);
        }
    }

    tabs_ = new QStackedWidget(this);
    general_ = new GeneralPreferencesViewController(delegate, nullptr, tabs_);
    appearance_ = new AppearancePreferencesViewController(tabs_);
    tools_ = new ToolsPreferencesViewController(nullptr, tabs_);
    permissions_ = new PermissionsPreferencesViewController(nullptr, tabs_);
    for (PreferencePane* pane : QList<PreferencePane*>{general_, appearance_, tools_, permissions_})
        tabs_->addWidget(pane);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // the window is as large as the pane shown
    layout->addWidget(toolBar_);
    layout->addWidget(tabs_);

    selectPane(general);
    updateTitle();
    connect(&AppNotifications::shared(), &AppNotifications::languageChanged, this, &PreferencesWindowController::updateTitle);
}

void PreferencesWindowController::updateTitle()
{
    setWindowTitle(text("title_preferences"));
    for (int i = 0; i < paneActions_.size(); ++i) {
        paneActions_[i]->setText(text(paneInfo[i].labelKey));
        paneActions_[i]->setToolTip(text(paneInfo[i].labelKey));
        if (QWidget* button = toolBar_->widgetForAction(paneActions_[i]))
            button->setAccessibleDescription(text(paneInfo[i].descriptionKey));
    }
}

// Only the shown pane counts towards the window's size, so the window fits
// each pane rather than the largest.
void PreferencesWindowController::selectPane(int index)
{
    if (index < 0 || index >= tabs_->count())
        return;
    for (int i = 0; i < tabs_->count(); ++i) {
        const QSizePolicy::Policy policy = i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        tabs_->widget(i)->setSizePolicy(policy, policy);
    }
    tabs_->setCurrentIndex(index);
    paneActions_[index]->setChecked(true);
    tabs_->adjustSize();
    layout()->activate();
}

// A taller pane, or longer texts in another language, grow the window
// downwards; near the screen's bottom edge that would take its lower rows
// off the screen. Only that growth is mended: a window the user put partly
// off the screen stays where it was put.
void PreferencesWindowController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (placed_ && isVisible() && event->oldSize().isValid() && event->size().height() > event->oldSize().height())
        WindowPlacement::keepGrowthOnScreen(this, event->oldSize().height());
}

// Pinned captures are the program's own transient windows, which window
// managers keep above the program's ordinary windows in the same layer
// (xfwm4 even when the ordinary one is clicked): as a dialog the window is
// their peer and stacks above them once raised. Raised again whenever it
// gets the keyboard, also where the window manager focuses without raising.
bool PreferencesWindowController::event(QEvent* event)
{
    // Not while it has stepped down for the user's visit to the system's
    // settings (see the Permissions pane).
    if (event->type() == QEvent::WindowActivate && windowHandle() && windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint))
        raise();
    return QWidget::event(event);
}

int PreferencesWindowController::selectedPane() const
{
    return tabs_->currentIndex();
}

// A window that was hidden comes back with the keyboard on its toolbar, so
// Tab always starts from the top of the window.
void PreferencesWindowController::showWindow()
{
    const bool wasHidden = !isVisible();
    if (wasHidden) {
        createWinId();
        WorkspacePresence::shared().setOnAllWorkspaces(windowHandle(), true);
    }
    // A minimised window still counts as visible, so show() leaves it
    // minimised; and a window that is not mapped cannot take the keyboard.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (wasHidden)
        if (QWidget* button = toolBar_->widgetForAction(paneActions_.value(selectedPane())))
            button->setFocus(Qt::ActiveWindowFocusReason);
}

// Each pane may take what the screen leaves below the toolbar: on a low
// screen (1366x768 at 2x) the designed heights of the panes, the toolbar and
// the title bar were more than the screen.
void PreferencesWindowController::fitRoomOfPointerScreen()
{
    ensurePolished();  // the toolbar's height comes with its fonts
    const QSize room = WindowPlacement::availableRoom();
    const QSize paneRoom(room.width(), room.height() - toolBar_->sizeHint().height());
    for (PreferencePane* pane : QList<PreferencePane*>{general_, appearance_, tools_, permissions_})
        pane->setRoom(paneRoom);
    selectPane(selectedPane());
}

void PreferencesWindowController::placeOnPointerScreen()
{
    layout()->activate();
    WindowPlacement::centreWholeOnPointerScreen(this);
    placed_ = true;
}
