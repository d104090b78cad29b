#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A modal message to the user with one or more buttons. Callers describe the
// alert and get back the button that was chosen; the real presenter shows a
// QMessageBox, tests install a ScriptedAlert that answers without a screen.
class Alert {
public:
    enum class Style { Informational, Warning, Critical };

    struct Request {
        Style style = Style::Informational;
        QString messageText;       // the bold first line
        QString informativeText;   // the explanation below it
        QStringList buttons;       // in order; the first one is the default
        // Raised by the program on its own, not in answer to a click or a
        // key (a crash report to offer, a hotkey held elsewhere, a page that
        // did not open): set by whoever raises it, for this alert alone.
        // Where no window of ours has the keyboard then, the user works in
        // another program: such an alert comes up without taking the
        // keyboard, so that what is typed there never reaches it (a space
        // would press its button unread), and takes it when the user clicks
        // it or comes to it; it holds back none of our other windows while
        // it waits. Every other alert is modal and takes the keyboard.
        bool raisedUnasked = false;
    };

    // What `run` returns when the alert was dismissed without any button
    // (the window closed, or Escape with no cancel-like button).
    static constexpr int dismissed = -1;
    // What `run` returns when the program ended while the alert waited: the
    // user never answered it.
    static constexpr int unanswered = -2;

    virtual ~Alert();

    // Shows the alert modally and returns the index of the chosen button in
    // `request.buttons` (0 for the first), `dismissed` or `unanswered`. An
    // empty button list shows the one button "ok" of the string table.
    virtual int run(const Request& request) = 0;

    // The presenter everyone uses: the installed override, else the real one.
    static Alert& shared();
    // Installs `alert` as the presenter (nullptr puts the real one back) and
    // returns the one it replaced. Tests use ScriptedAlert, which does this.
    static Alert* setShared(Alert* alert);

    // The words a presenter shows of its own (the "ok" of an alert given no
    // buttons) come from the program's string table, which sits in a layer
    // above this one: the table installs its lookup of a key here.
    static void setTextLookup(std::function<QString(const QString& key)> lookup);
    // The text of `key`; the key itself until a lookup is installed.
    static QString text(const QString& key);
};
