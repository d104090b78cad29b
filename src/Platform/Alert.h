#pragma once

#include <QString>
#include <QStringList>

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
    };

    // What `run` returns when the alert was dismissed without any button
    // (the window closed, or Escape with no cancel-like button).
    static constexpr int dismissed = -1;

    virtual ~Alert();

    // Shows the alert modally and returns the index of the chosen button in
    // `request.buttons` (0 for the first), or `dismissed`. An empty button
    // list shows a single "OK".
    virtual int run(const Request& request) = 0;

    // The presenter everyone uses: the installed override, else the real one.
    static Alert& shared();
    // Installs `alert` as the presenter (nullptr puts the real one back) and
    // returns the one it replaced. Tests use ScriptedAlert, which does this.
    static Alert* setShared(Alert* alert);

    // Marks the alerts run while it lives as raised by the program on its
    // own, not in answer to a click or a key (a crash report to offer, a
    // hotkey held elsewhere, a page that did not open). Where no window of
    // ours has the keyboard then, the user works in another program: such
    // an alert comes up without taking the keyboard, so that what is typed
    // there never reaches it (a space would press its button unread). It
    // takes the keyboard when the user clicks it or comes to it. Such an
    // alert holds back none of our other windows while it waits.
    class RaisedUnasked {
    public:
        RaisedUnasked();
        ~RaisedUnasked();
        RaisedUnasked(const RaisedUnasked&) = delete;
        RaisedUnasked& operator=(const RaisedUnasked&) = delete;

    private:
        bool outer_;
    };
    static bool isRaisedUnasked();
};
