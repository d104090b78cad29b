#pragma once

#include "Utilities/TextRegion.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Finds links, e-mail addresses, telephone numbers and dates in one line of
// recognised text. Links and dates are found by patterns, telephone numbers by
// libphonenumber. Only links that UrlOpener would open are reported as links:
// a web address, an e-mail address (as a mailto link) or a number (as a tel
// link in international form).
class DataDetector {
public:
    struct Match {
        DetectedDataType type = DetectedDataType::link;
        qsizetype start = 0;   // in UTF-16 code units of the searched text
        qsizetype length = 0;
        std::optional<QUrl> url;

        bool operator==(const Match&) const = default;
    };

    // `defaultRegion` is the two-letter country whose numbers may be written
    // without a country code; empty = the system locale's, else "US".
    explicit DataDetector(QString defaultRegion = {});

    // Every item in `text`, in order of position; where two start at the same
    // place the longer wins.
    QList<Match> matches(const QString& text) const;

    // The first item of `text`, as a region keeps it.
    std::optional<DetectedData> firstData(const QString& text) const;

private:
    QString region_;
};
