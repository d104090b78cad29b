#pragma once

#include <QString>
#include <QStringList>

// Starts a new message in the user's mail program with a file attached: the
// way a capture is shared here.
class MailComposer {
public:
    virtual ~MailComposer() = default;

    // True when the mail program could be asked; the message itself is the
    // user's to finish or drop.
    virtual bool composeWithAttachment(const QString& path) = 0;

    // xdg-email, for the whole program, unless a test installed another.
    static MailComposer& shared();
    // Installs `composer` (nullptr restores the real one) and returns the previous one.
    static MailComposer* setShared(MailComposer* composer);
};

// Asks the desktop's xdg-email, with the path as one argument and no shell.
class XdgMailComposer : public MailComposer {
public:
    bool composeWithAttachment(const QString& path) override;
};

// Remembers the attachments it was given, for tests.
class RecordingMailComposer : public MailComposer {
public:
    bool composeWithAttachment(const QString& path) override
    {
        attachments << path;
        return succeeds;
    }
    QStringList attachments;
    bool succeeds = true;
};
