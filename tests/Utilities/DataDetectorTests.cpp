/*
 * Pins down what DataDetector finds in a line of text: links, phone numbers and dates. A table
 * runs firstData() over sample lines and compares the type and the address to open. A second test
 * runs matches() over a line with three items and cuts each one out of the text again by its start
 * and length. Both detectors are built with "US", which is how (650) 253-0000 comes out as
 * +16502530000.
 */
#include "Utilities/DataDetector.h"

#include <gtest/gtest.h>

namespace {

// Without a type, nothing may be found and `url` is not looked at. A type with a null `url`, as
// for dates, means the item is found but must carry no link.
struct Expect {
    const char* text;
    std::optional<DetectedDataType> type;
    const char* url;  // nullptr: no link
};

}  // namespace

TEST(DataDetector, FindsTheFirstItemOfALine)
{
    const DataDetector detector(QStringLiteral("US"));
    // Several rows test where an item ends: the full stop after "/a" and the outer bracket are
    // dropped, while the balanced "(bar)" stays. Where a line holds two items, the one that starts
    // first wins, whatever its type.
    const Expect cases[] = {
        {"Visit https://example.com/docs?page=2 today", DetectedDataType::link, "https://example.com/docs?page=2"},
        {"See https://example.com/a.", DetectedDataType::link, "https://example.com/a"},
        {"(see https://en.wikipedia.org/wiki/Foo_(bar))", DetectedDataType::link, "https://en.wikipedia.org/wiki/Foo_(bar)"},
        {"go to www.example.org/start now", DetectedDataType::link, "http://www.example.org/start"},
        {"example.com is a domain", DetectedDataType::link, "http://example.com"},
        {"Write to jane.doe@example.co.uk please", DetectedDataType::link, "mailto:jane.doe@example.co.uk"},
        // a link followed by a number keeps only the link
        {"https://example.com call (650) 253-0000", DetectedDataType::link, "https://example.com"},
        // a number with spaces becomes a tel link in international form
        {"Call +1 650 253 0000 now", DetectedDataType::phoneNumber, "tel:+16502530000"},
        {"Office: (650) 253-0000", DetectedDataType::phoneNumber, "tel:+16502530000"},
        {"+44 20 7946 0958 then https://example.com", DetectedDataType::phoneNumber, "tel:+442079460958"},
        {"Due 2026-12-14", DetectedDataType::date, nullptr},
        {"Meeting on December 14, 2026", DetectedDataType::date, nullptr},
        {"Meeting on 14 Dec 2026", DetectedDataType::date, nullptr},
        {"Paid 12/14/2026 via https://example.com", DetectedDataType::date, nullptr},
        // other schemes are not links: nothing found
        {"file:///etc/passwd", std::nullopt, nullptr},
        {"pelloquin://capture?delay=3", std::nullopt, nullptr},
        {"javascript:alert(1)", std::nullopt, nullptr},
        {"ftp://example.com/file", std::nullopt, nullptr},
        {"plain words only", std::nullopt, nullptr},
        {"version 1.2.3 of file.txt", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
    };
    for (const Expect& c : cases) {
        const auto data = detector.firstData(QString::fromUtf8(c.text));
        // Must stop the test on a mismatch, since the lines below dereference both values.
        ASSERT_EQ(data.has_value(), c.type.has_value()) << c.text;
        if (!data)
            continue;
        EXPECT_EQ(data->type, *c.type) << c.text;
        if (c.url) {
            ASSERT_TRUE(data->url.has_value()) << c.text;
            EXPECT_EQ(data->url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.url)) << c.text;
        } else {
            EXPECT_FALSE(data->url.has_value()) << c.text;
        }
    }
}

TEST(DataDetector, ReportsEveryItemInOrderWithItsPlaceInTheText)
{
    const DataDetector detector(QStringLiteral("US"));
    // The telephone sign takes three bytes in UTF-8 but one QChar. Places count QChars, so the
    // number starts at 2; a byte offset of 4 would cut the wrong piece.
    const QString text = QStringLiteral("☎ (650) 253-0000 · mail bob@example.com · 2026-01-02");
    const auto found = detector.matches(text);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].type, DetectedDataType::phoneNumber);
    EXPECT_EQ(text.mid(found[0].start, found[0].length), QStringLiteral("(650) 253-0000"));
    EXPECT_EQ(found[1].type, DetectedDataType::link);
    // The range covers the address as written, without the "mailto:" that its link gets.
    EXPECT_EQ(text.mid(found[1].start, found[1].length), QStringLiteral("bob@example.com"));
    EXPECT_EQ(found[2].type, DetectedDataType::date);
    EXPECT_EQ(text.mid(found[2].start, found[2].length), QStringLiteral("2026-01-02"));
}
