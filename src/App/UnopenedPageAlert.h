#pragma once

#include <QUrl>

// Tells the user that a page the program sent to the desktop could not be
// opened (no web browser), and where the page is, so they can open it
// themselves. It comes when the desktop gives up, maybe seconds after the
// click, while the user may be at work elsewhere: it is raised unasked.
class UnopenedPageAlert {
public:
    static void show(const QUrl& page);
    // The address as the user would paste it into a browser.
    static QString address(const QUrl& page);
    // What the alert is about, one alert at a time for each page.
    static QString cause(const QUrl& page);
};
