#pragma once

#include <QProxyStyle>

// The program's style: the desktop's own, except that the key texts of menu
// items ("Ctrl+,", "Super+Shift+C") stay left to right in a right-to-left
// menu. Qt draws an item's key as part of its right-to-left line, which turns
// "Ctrl+," into ",+Ctrl" in Arabic. And a combo box set left to right (the
// file dialogs' folder lists) draws its text left to right: Qt draws it in
// the program's direction, whatever the box's, so "/home" read "home/".
class MenuKeyTextStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // A menu item's text ("title\tkey") with its key kept left to right.
    static QString withKeyLeftToRight(const QString& itemText);
};
