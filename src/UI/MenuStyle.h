#pragma once

#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <optional>

class QAction;
class QMenu;

// The program's style: the desktop's own, with four mends to its menus.
// - A menu taller than its screen (a capture's menu at twice the size on a
//   small screen, in a language with long words) scrolls in one column, as
//   desktop menus do, instead of Qt's default of splitting into columns,
//   where each submenu then opens over the second column.
// - The key texts of menu items ("Ctrl+,", "Super+Shift+C") stay left to
//   right in a right-to-left menu. Qt draws an item's key as part of its
//   right-to-left line, which turns "Ctrl+," into ",+Ctrl" in Arabic.
// - Menus, menu bars, combo boxes and buttons draw their texts in their own direction:
//   Qt draws them in the program's, whatever the widget's, so a folder list
//   set left to right read "home/" for "/home", and a menu built in English
//   read "…Settings" once the program had changed to Arabic.
// - A submenu's arrow points to the side the submenu opens on, also where
//   the screen's edge sends it to the other side or over its parent.
class MenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // A menu item's text ("title\tkey") with its key kept left to right.
    static QString withKeyLeftToRight(const QString& itemText);

private:
    // The arrow a submenu item needs where it is not the one the style draws.
    static std::optional<Qt::ArrowType> turnedSubmenuArrow(const QStyleOption* option, const QWidget* widget);
    // Where Qt will place a submenu not yet open: its left edge on the screen.
    static int submenuLeft(const QMenu& menu, QAction& action, const QMenu& submenu);
    void drawSubmenuArrow(Qt::ArrowType arrow, const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const;
};
