#pragma once

#include "Platform/Alert.h"

#include <QList>

class QAbstractButton;
class QFont;
class QMessageBox;

// The real alert: a modal QMessageBox on the GUI thread.
class MessageBoxAlert : public Alert {
public:
    int run(const Request& request) override;

    // Fills `box` with the request's texts and buttons (returned in order),
    // at least as wide as its whole title needs in the window's title bar,
    // and keeps it inside the screen when shown (MessageBoxFit).
    static QList<QAbstractButton*> prepare(QMessageBox& box, const Request& request);

    // The width a box needs for the window manager to show `title` whole:
    // the title in a bold face, with room for the bar's icon and buttons.
    static int widthForTitle(const QString& title, const QFont& font);
};
