/*
 * Sorts links by scheme against a short list of allowed ones, and refuses whatever falls through.
 * open() runs that check before the virtual openAllowed(), so a subclass supplies only the handing
 * on.
 */
#include "Platform/UrlOpener.h"

#include "Platform/DesktopUrlOpener.h"

#include <QRegularExpression>

UrlOpener& UrlOpener::shared()
{
    static DesktopUrlOpener opener;
    return opener;
}

bool UrlOpener::isAllowed(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"mailto") {
        // One address, no extra recipients hidden in the query.
        static const QRegularExpression address(
            QStringLiteral(R"(^[A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,}$)"));
        // Neither character class holds an "@", so a path with two addresses in it cannot match.
        return url.host().isEmpty() && !url.hasQuery() && address.match(url.path()).hasMatch();
    }
    if (scheme == u"tel") {
        // After an optional plus and a first digit come 2 to 30 more characters: "112" passes,
        // "12" does not.
        static const QRegularExpression number(QStringLiteral(R"(^\+?[0-9][0-9\-.()]{2,30}$)"));
        return url.host().isEmpty() && !url.hasQuery() && number.match(url.path()).hasMatch();
    }
    return false;
}

bool UrlOpener::open(const QUrl& url)
{
    if (!isAllowed(url))
        return false;
    return openAllowed(url);
}
