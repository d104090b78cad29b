#pragma once

#include "Platform/UrlOpener.h"

#include <QList>

// Test double: remembers every link that passed the gate in open(), in order,
// without starting any program.
class RecordingUrlOpener : public UrlOpener {
public:
    QList<QUrl> opened;
    bool answer = true;  // what the desktop would report

protected:
    bool openAllowed(const QUrl& url) override
    {
        opened.append(url);
        return answer;
    }
};
