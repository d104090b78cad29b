#include "Platform/MailComposer.h"

#include "Core/Logger.h"

#include <QProcess>
#include <QStandardPaths>

#include <memory>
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

bool XdgMailComposer::canCompose() const
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
}

QStringList XdgMailComposer::arguments(const MailMessage& message)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (!message.subject.isEmpty())
        arguments << QStringLiteral("--subject") << message.subject;
    if (!message.body.isEmpty())
        arguments << QStringLiteral("--body") << message.body;
    for (const QString& path : message.attachments)
        arguments << QStringLiteral("--attach") << path;
    // A recipient that reads as an option is not a recipient.
    for (const QString& recipient : message.recipients)
        if (!recipient.startsWith(u'-'))
            arguments << recipient;
    return arguments;
}

void XdgMailComposer::compose(const MailMessage& message, std::function<void(bool taken)> finished)
{
    // xdg-email may wait for the mail program it starts, so it runs in the
    // background; its exit status says whether a mail program took the
    // message (3 or 4 when there is none). It is not parented: the mail
    // program must outlive a quit of ours.
    auto* process = new QProcess();
    process->setProgram(QStringLiteral("xdg-email"));
    process->setArguments(arguments(message));
    process->setStandardOutputFile(QProcess::nullDevice());
    auto report = std::make_shared<std::function<void(bool)>>(std::move(finished));
    QObject::connect(process, &QProcess::finished, process, [process, report](int exitCode, QProcess::ExitStatus status) {
        const bool taken = status == QProcess::NormalExit && exitCode == 0;
        if (!taken)
            Logger::shared().warning(QStringLiteral("xdg-email could not hand the message to a mail program (exit %1)").arg(exitCode));
        if (*report)
            (*report)(taken);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        Logger::shared().error(QStringLiteral("Could not start xdg-email"));
        if (*report)
            (*report)(false);
        process->deleteLater();
    });
    process->start();
}
