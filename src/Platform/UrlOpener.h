#pragma once

#include <QUrl>

// Opens a link with the user's default handler. Links reach us from text that
// was recognised in a picture, so they are outside input: only web pages,
// e-mail addresses and telephone numbers are ever handed on. A file, another
// scheme or one of our own pelloquin: links is refused, whatever asks.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // The desktop's opener, for the whole program.
    static UrlOpener& shared();

    // True for http and https links with a host, mailto links with one address
    // and tel links made of a dialable number; false for everything else.
    static bool isAllowed(const QUrl& url);

    // Hands `url` to the desktop when isAllowed(); returns whether it was handed on.
    bool open(const QUrl& url);

protected:
    // Called only with allowed links.
    virtual bool openAllowed(const QUrl& url) = 0;
};
