/*
 * Warns the user that a web page could not be opened, giving its address in the same encoded form
 * that the cause text uses.
 */
#include "App/UnopenedPageAlert.h"

#include "Core/BidiText.h"
#include "Core/LanguageManager.h"
#include "Platform/Alert.h"

QString UnopenedPageAlert::address(const QUrl& page)
{
    // Percent-encoded throughout: a space in the path shows as %20.
    return page.toString(QUrl::FullyEncoded);
}

QString UnopenedPageAlert::cause(const QUrl& page)
{
    return QStringLiteral("page not opened: ") + address(page);
}

void UnopenedPageAlert::show(const QUrl& page)
{
    LanguageManager& texts = LanguageManager::shared();
    Alert::Request request;
    request.style = Alert::Style::Warning;
    request.messageText = texts.string("alert_unable_open_link_title");
    request.informativeText = texts.string("alert_page_not_opened_msg").arg(BidiText::leftToRight(address(page)));
    request.buttons = {texts.string("ok")};
    request.raisedUnasked = true;
    Alert::shared().run(request);
}
