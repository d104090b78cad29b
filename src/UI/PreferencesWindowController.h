#pragma once

#include <QList>
#include <QWidget>

class AppearancePreferencesViewController;
class GeneralPreferencesViewController;
class PermissionsPreferencesViewController;
class PreferencePane;
class PreferencesWindowDelegate;
class QAction;
class QStackedWidget;
class QToolBar;
class ToolsPreferencesViewController;

// The settings window: a small window that floats above ordinary windows on
// every workspace, with a toolbar of four panes (General, Appearance, Tools,
// Permissions). It is sized to the pane shown and placed on the pointer's
// screen when it is created; later openings show it where the user left it.
// The application keeps one for the whole run. Escape hides it.
class PreferencesWindowController : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesWindowController(PreferencesWindowDelegate* delegate = nullptr, QWidget* parent = nullptr);
    ~PreferencesWindowController() override;

    // Shows the window, raised and with the keyboard.
    void showWindow();

    enum Pane { general, appearance, tools, permissions };
    void selectPane(int index);
    int selectedPane() const;

    GeneralPreferencesViewController* generalPane() const { return general_; }
    AppearancePreferencesViewController* appearancePane() const { return appearance_; }
    ToolsPreferencesViewController* toolsPane() const { return tools_; }
    PermissionsPreferencesViewController* permissionsPane() const { return permissions_; }
    QToolBar* toolBar() const { return toolBar_; }
    const QList<QAction*>& paneActions() const { return paneActions_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupTabs(PreferencesWindowDelegate* delegate);
    void updateTitle();
    void fitRoomOfPointerScreen();
    void placeOnPointerScreen();

    QToolBar* toolBar_ = nullptr;
    QStackedWidget* tabs_ = nullptr;
    QList<QAction*> paneActions_;
    GeneralPreferencesViewController* general_ = nullptr;
    AppearancePreferencesViewController* appearance_ = nullptr;
    ToolsPreferencesViewController* tools_ = nullptr;
    PermissionsPreferencesViewController* permissions_ = nullptr;
    bool placed_ = false;
};
