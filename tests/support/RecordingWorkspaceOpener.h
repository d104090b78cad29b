#pragma once

#include "Platform/WorkspaceOpener.h"

#include <QCoreApplication>
#include <QList>

// Remembers every address that passed the opener's gate instead of starting
// a program. Installed as the shared opener while it lives.
class RecordingWorkspaceOpener : public WorkspaceOpener {
public:
    RecordingWorkspaceOpener() : previous_(WorkspaceOpener::setShared(this)) {}
    ~RecordingWorkspaceOpener() override { WorkspaceOpener::setShared(previous_); }

    QList<QUrl> opened;
    bool answer = true;  // what the desktop would report
    // The desktop took the address but found nothing to open it with (no
    // browser): the failure is told once the event loop runs.
    bool nothingOpensIt = false;

protected:
    bool openAllowed(const QUrl& url, const Failure& failed) override
    {
        opened.append(url);
        if (answer && nothingOpensIt && failed)
            QMetaObject::invokeMethod(QCoreApplication::instance(), failed, Qt::QueuedConnection);
        return answer;
    }

private:
    WorkspaceOpener* previous_;
};
