#pragma once

#include "UI/ContextMenuItemData.h"
#include "UI/ContextMenuState.h"

#include <memory>

class ContextMenuSettings;
class LanguageManager;
class QAction;
class QMenu;
class QObject;
class RunningApplications;

// Where a context menu reads what it shows; null members mean the shared ones.
struct ContextMenuSources {
    ContextMenuSettings* settings = nullptr;
    LanguageManager* language = nullptr;
    RunningApplications* applications = nullptr;
};

// Builds a capture's context menu afresh on every right click. Items carry
// their capture (and value) as ContextMenuItemData and name the command they
// send in the "selector" property; choosing one is dispatched by the menu's
// owner. Nothing is kept between builds.
//
// Each item also records the symbol it shows ("symbol") and that symbol's
// accessible description ("symbolDescription"); the image is the desktop
// theme's matching icon, or none when the theme has no such icon.
class ContextMenuBuilder {
public:
    using Sources = ContextMenuSources;

    ContextMenuBuilder() = delete;

    static std::unique_ptr<QMenu> buildMenu(QObject* overlay, const ContextMenuState& state, Sources sources = {});

    // The tool submenus, also used by the main menu's Tools menu.
    static QMenu* buildPenSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources = {});
    static QMenu* buildHighlighterSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources = {});
    static QMenu* buildTextSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources = {});
    static QMenu* buildBlurSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources = {});

    static QMenu* buildZoomSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources = {});
    static QMenu* buildOpacitySubmenu(QObject* overlay, Sources sources = {});
    static QMenu* buildPinSubmenu(QObject* overlay, const ContextMenuState& state, Sources sources = {});

    // The command an item sends ("setPenColor:"), empty for none.
    static QString selector(const QAction* action);
    static ContextMenuItemData itemData(const QAction* action);

private:
    static Sources resolved(Sources sources);
};
