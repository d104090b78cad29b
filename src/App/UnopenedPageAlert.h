#pragma once

#include <QUrl>

// Tells the user that a page the program sent to the desktop could not be
// opened (no web browser), and where the page is, so they can open it
// themselves: the address is shown, and a button copies it.
class UnopenedPageAlert {
public:
    static void show(const QUrl& page);
    // The address as the user would paste it into a browser.
    static QString address(const QUrl& page);
};
