#pragma once

#include "Platform/WorkspaceOpener.h"

#include <QList>

// Remembers every address that passed the opener's gate instead of starting
// a program. Installed as the shared opener while it lives.
class RecordingWorkspaceOpener : public WorkspaceOpener {
public:
    RecordingWorkspaceOpener() : previous_(WorkspaceOpener::setShared(this)) {}
    ~RecordingWorkspaceOpener() override { WorkspaceOpener::setShared(previous_); }

    QList<QUrl> opened;
    bool answer = true;  // what the desktop would report

protected:
    bool openAllowed(const QUrl& url) override
    {
        opened.append(url);
        return answer;
    }

private:
    WorkspaceOpener* previous_;
};
