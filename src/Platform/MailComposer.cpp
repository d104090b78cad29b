#include "Platform/MailComposer.h"

#include "Core/Logger.h"

#include <QProcess>

#include <utility>

namespace {

MailComposer* installed = nullptr;

}  // namespace

MailComposer& MailComposer::shared()
{
    static XdgMailComposer desktop;
    return installed ? *installed : desktop;
}

MailComposer* MailComposer::setShared(MailComposer* composer)
{
    return std::exchange(installed, composer);
}

bool XdgMailComposer::composeWithAttachment(const QString& path)
{
    // Our attachment paths are absolute, so none can read as an option.
    if (!QProcess::startDetached(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), path})) {
        Logger::shared().error(QStringLiteral("Could not start xdg-email"));
        return false;
    }
    return true;
}
