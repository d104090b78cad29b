#include "App/AppDelegate.h"

#include "Core/AppConfig.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/Alert.h"
#include "Platform/MailComposer.h"
#include "Utilities/CrashHandler.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

// xdg-email hands attachments on to the mail program inside its own quoted
// option strings and mailto: addresses, where a quote or a comma in a path
// ends the attachment and starts a recipient of the path's choosing, and a
// line break starts a new header. Such a path is never passed on.
bool isSafeAttachment(const QString& path)
{
    for (const QChar c : path)
        if (c == u'"' || c == u'\'' || c == u',' || c == u'\n' || c == u'\r')
            return false;
    return true;
}

}  // namespace

CrashHandler& AppDelegate::crashHandler() const
{
    return crashHandler_ ? *crashHandler_ : CrashHandler::shared();
}

void AppDelegate::checkForPreviousCrash()
{
    if (!crashHandler().hasPendingCrashReport())
        return;
    // Shown once the launch has returned, over the welcome window if there
    // is one, and in turn with the other alerts of the start.
    showAlertInTurn(QStringLiteral("crash report"), [this] { offerCrashReport(); });
}

void AppDelegate::offerCrashReport()
{
    Alert::Request request;
    request.style = Alert::Style::Critical;
    request.messageText = text("crash_dialog_title");
    request.informativeText = text("alert_crash_message");
    request.buttons = {text("btn_send_report"), text("crash_dialog_cancel")};
    // Offered at start, while the user may be at work in another program.
    request.raisedUnasked = true;
    const int answer = Alert::shared().run(request);
    // The program ended before the user answered (a Quit from the tray while
    // it waited): offered again at the next start.
    if (answer == Alert::unanswered) {
        Logger::shared().info(QStringLiteral("The crash report offer was not answered; it is kept for the next start"));
        return;
    }
    if (answer == 0)
        sendCrashReport();
    // Once per crash, whatever the answer.
    crashHandler().clearPendingCrashReport();
}

void AppDelegate::sendCrashReport()
{
    MailMessage message;
    message.recipients = {AppConfig::supportEmail};
    message.subject = AppConfig::crashReportSubject;
    message.body = QStringLiteral("Please describe what you were doing before the crash:\n\n");
    const QString log = Logger::shared().getLogFileURL();
    if (QFileInfo(log).isFile())
        message.attachments << log;
    // Only a record the handler wrote, in the folder it really wrote to
    // (which may be its fallback): whatever else lies there stays private.
    const QString record = crashHandler().newestReport();
    if (!record.isEmpty())
        message.attachments << record;
    // The folders above come from the environment; the same rule holds for them.
    for (const QString& path : std::as_const(message.attachments))
        if (!isSafeAttachment(path))
            Logger::shared().warning(QStringLiteral("Crash report: not attaching a file whose path holds a quote, comma or line break"));
    message.attachments.removeIf([](const QString& path) { return !isSafeAttachment(path); });

    MailComposer& mail = MailComposer::shared();
    if (!mail.canCompose()) {
        offerSupportAddress();
        return;
    }
    QPointer<AppDelegate> self(this);
    mail.compose(message, [self](bool taken) {
        if (!taken && self)
            self->offerSupportAddress();
    });
}

void AppDelegate::offerSupportAddress()
{
    Alert::Request request;
    request.style = Alert::Style::Warning;
    request.messageText = text("email_client_not_found");
    request.informativeText = text("email_client_not_found_msg");
    request.buttons = {text("btn_copy_email"), text("ok")};
    if (Alert::shared().run(request) != 0)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(AppConfig::supportEmail);
    Logger::shared().info(QStringLiteral("Support address copied to the clipboard"));
}
