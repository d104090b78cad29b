#pragma once

#include "UI/ContextMenuItemData.h"
#include "UI/ContextMenuState.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class ContextMenuSettings;
class LanguageManager;
class OverlayWindow;
class QAction;
class QImage;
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
// owner, which hands the item to perform(). Nothing is kept between builds.
//
// Implementation by concern:
//   ContextMenuBuilder.cpp              the menu and its submenus
//   ContextMenuBuilder+Actions.cpp      commands on the capture of the menu
//   ContextMenuBuilder+ToolActions.cpp  tool, colour, size and zoom choices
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

    // --- Actions ---------------------------------------------------------------
    // Runs the command `selector` with what its item carries. An unknown
    // command, or an item whose capture is gone or whose value has another
    // shape, does nothing.
    static void perform(const QString& selector, const ContextMenuItemData& data);
    static void perform(const QAction* action);

    // The eraser toggle, also sent by the main menu's Tools menu.
    static void calculateEraserAction(const ContextMenuItemData& data);

    // Where the share menu's e-mail attachment is written: a user-only folder
    // under the cache home.
    static QString shareFolder();

private:
    static Sources resolved(Sources sources);
    using Action = void (*)(const ContextMenuItemData&);
    static const QHash<QString, Action>& actionTable();

    // Commands on the capture (ContextMenuBuilder+Actions.cpp)
    static void saveScreenshot(const ContextMenuItemData& data);
    static void copyImage(const ContextMenuItemData& data);
    static void selectText(const ContextMenuItemData& data);
    static void closeScreenshot(const ContextMenuItemData& data);
    static void hideScreenshot(const ContextMenuItemData& data);
    static void cropScreenshot(const ContextMenuItemData& data);
    static void toggleLockScreenshot(const ContextMenuItemData& data);
    static void toggleLockToDisplay(const ContextMenuItemData& data);
    static void setOpacity(const ContextMenuItemData& data);
    static void toggleGhostMode(const ContextMenuItemData& data);
    static void toggleLoupe(const ContextMenuItemData& data);
    static void toggleColorPicker(const ContextMenuItemData& data);
    static void toggleGrayscale(const ContextMenuItemData& data);
    static void toggleRuler(const ContextMenuItemData& data);
    static void shareScreenshot(const ContextMenuItemData& data);
    static void togglePin(const ContextMenuItemData& data);
    static void unpinFromAll(const ContextMenuItemData& data);
    static void setMagnification(const ContextMenuItemData& data);
    static void emailImage(const QImage& image);

    // Tool and style choices (ContextMenuBuilder+ToolActions.cpp)
    static void selectNoTool(const ContextMenuItemData& data);
    static void selectPen(const ContextMenuItemData& data);
    static void selectHighlighter(const ContextMenuItemData& data);
    static void selectEraser(const ContextMenuItemData& data);
    static void selectTextTool(const ContextMenuItemData& data);
    static void selectBlur(const ContextMenuItemData& data);
    static void setPenColor(const ContextMenuItemData& data);
    static void setPenSize(const ContextMenuItemData& data);
    static void setHighlighterColor(const ContextMenuItemData& data);
    static void setHighlighterSize(const ContextMenuItemData& data);
    static void setTextColor(const ContextMenuItemData& data);
    static void setTextSize(const ContextMenuItemData& data);
    static void setBlurLevel(const ContextMenuItemData& data);
    static void setEraserSize(const ContextMenuItemData& data);
    static void setZoom(const ContextMenuItemData& data);
    static void setTool(const ContextMenuItemData& data);
    static void toggleTool(const ContextMenuItemData& data, ToolType tool);
    static void chooseColor(const ContextMenuItemData& data, ToolType tool);
    static void syncToolToAllOverlays(std::optional<ToolType> tool);
    static void updateActiveTextInAllWindows();
};
