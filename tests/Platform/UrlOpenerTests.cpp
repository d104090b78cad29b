/*
 * Puts each address of one table through both the allow rule and a recording opener, so that the
 * rule and the opening itself have to agree. An allowed address is reported as opened and recorded
 * once; a refused one gives false and leaves no record.
 */
#include "support/RecordingUrlOpener.h"
#include "Platform/UrlOpener.h"

#include <gtest/gtest.h>

TEST(UrlOpener, OnlyWebMailAndPhoneLinksAreEverHandedOn)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/a?b=c", true},
        {"http://example.com", true},
        {"HTTPS://Example.com", true},
        {"mailto:someone@example.com", true},
        {"tel:+16502530000", true},
        {"tel:650-253-0000", true},
        {"https://", false},                 // no host
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},              // relative: would be a file
        {"pelloquin://capture?delay=3", false},
        {"pelloquin:capture", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"smb://server/share", false},
        {"mailto:a@example.com?cc=b@example.com&body=x", false},  // hidden recipients
        {"mailto:a@example.com,b@example.com", false},
        {"mailto:", false},
        {"tel:+1;phone-context=evil", false},
        {"tel:", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(UrlOpener::isAllowed(url), c.allowed) << c.url;
        // A fresh opener for each row keeps the count at 0 or 1, and a refused address that was
        // recorded all the same shows even when open gives false.
        RecordingUrlOpener opener;
        EXPECT_EQ(opener.open(url), c.allowed) << c.url;
        EXPECT_EQ(opener.opened.size(), c.allowed ? 1 : 0) << c.url;
    }
}
