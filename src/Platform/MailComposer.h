#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A new message for the user's mail program to open: nothing is sent until
// the user sends it there.
struct MailMessage {
    QStringList recipients;
    QString subject;
    QString body;
    QStringList attachments;  // absolute paths

    bool operator==(const MailMessage&) const = default;
};

// Starts a new message in the user's mail program with a file attached: the
// way a capture is shared here.
class MailComposer {
public:
    virtual ~MailComposer() = default;

    // Whether there is a mail program to ask at all.
    virtual bool canCompose() const = 0;
    // Opens `message` in the mail program. `finished` (which may be empty)
    // hears later, on the GUI thread, whether the mail program took it.
    virtual void compose(const MailMessage& message, std::function<void(bool taken)> finished) = 0;

    // xdg-email, for the whole program, unless a test installed another.
    static MailComposer& shared();
    // Installs `composer` (nullptr restores the real one) and returns the previous one.
    static MailComposer* setShared(MailComposer* composer);
};

// Asks the desktop's xdg-email, with the path as one argument and no shell.
class XdgMailComposer : public MailComposer {
public:
    bool canCompose() const override;
    void compose(const MailMessage& message, std::function<void(bool taken)> finished) override;

    // xdg-email's arguments for `message`, each text its own argument.
    static QStringList arguments(const MailMessage& message);
};

