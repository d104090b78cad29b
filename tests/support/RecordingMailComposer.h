/*
 * Keeps each message and reports the preset outcome from inside compose(), so the caller's
 * callback has run by the time the call returns.
 */
#pragma once

#include "Platform/MailComposer.h"

// Remembers the attachments it was given, for tests.
class RecordingMailComposer : public MailComposer {
public:
    bool canCompose() const override { return available; }
    void compose(const MailMessage& message, std::function<void(bool taken)> finished) override
    {
        messages << message;
        if (finished)
            finished(succeeds);
    }
    QList<MailMessage> messages;
    bool succeeds = true;
    bool available = true;
};
