/*
 * Scans a line of text in separate passes for web links, mail addresses, dates and telephone
 * numbers, and pools the candidates in one list. The passes know nothing of each other and may
 * claim the same characters, so matches() then sorts the list by position and keeps only items
 * that do not overlap. Positions are UTF-16 units of the original text, while the URL of an item
 * may be spelled differently from the text it covers.
 */
#include "Utilities/DataDetector.h"

#include "Platform/UrlOpener.h"

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

const QRegularExpression& webLinkPattern()
{
    // A scheme link, a www. address, or a bare host name with a common top-level
    // domain, followed by an optional path. Other schemes (file:, ftp:, our own
    // pelloquin:) are deliberately not links here.
    static const QString tail = QStringLiteral(R"([^\s<>"'`]*)");
    static const QString schemeLink = QStringLiteral(R"((?<![\w@.\-])https?://[^\s<>"'`]+)");
    static const QString wwwLink = QStringLiteral(R"((?<![\w@.\-/])www\.[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)+(?:[/?#])")
                                   + tail + QStringLiteral(")?");
    static const QString bareHost =
        QStringLiteral(R"((?<![\w@.\-/:])(?:[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?\.)+)"
                       R"((?:com|org|net|edu|gov|io|dev|app|info|biz|co|me|uk|de|fr|nl|eu|ca|au|us|ch|at|it|es|se|no|dk|fi|be|pl|jp|cn|in|br|ru)\b(?![@\-]))"
                       R"((?:[/?#])")
        + tail + QStringLiteral(")?");
    static const QRegularExpression pattern(
        QStringLiteral("(?:") + schemeLink + QStringLiteral(")|(?:") + wwwLink + QStringLiteral(")|(?:") + bareHost
            + QStringLiteral(")"),
        QRegularExpression::CaseInsensitiveOption);
    Q_ASSERT(pattern.isValid());
    return pattern;
}

const QRegularExpression& emailPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![\w.%+\-])[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,}\b)"));
    return pattern;
}

const QList<QRegularExpression>& datePatterns()
{
    // Shared by both word orders below, which demand a day number beside the month, so the word
    // "may" alone is no date.
    static const QString months = QStringLiteral(
        R"((?:Jan(?:uary)?|Feb(?:ruary)?|Mar(?:ch)?|Apr(?:il)?|May|June?|July?|Aug(?:ust)?|Sep(?:t(?:ember)?)?|Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?)\.?)");
    // In the slashed or dotted form both leading parts may run to 31, which admits day-first and
    // month-first dates alike.
    static const QList<QRegularExpression> patterns = {
        // 2026-12-14
        QRegularExpression(QStringLiteral(R"(\b\d{4}-(?:0?[1-9]|1[0-2])-(?:0?[1-9]|[12]\d|3[01])\b)")),
        // 14/12/2026, 12.14.26
        QRegularExpression(QStringLiteral(R"(\b(?:0?[1-9]|[12]\d|3[01])[/.](?:0?[1-9]|[12]\d|3[01])[/.](?:\d{4}|\d{2})\b)")),
        // December 14, 2026 / Dec 14
        QRegularExpression(months + QStringLiteral(R"(\s+(?:[12]\d|3[01]|0?[1-9])(?:st|nd|rd|th)?\b(?:,?\s+\d{4}\b)?)"),
                           QRegularExpression::CaseInsensitiveOption),
        // 14 December 2026 / 14 Dec
        QRegularExpression(QStringLiteral(R"(\b(?:[12]\d|3[01]|0?[1-9])(?:st|nd|rd|th)?\s+)") + months
                               + QStringLiteral(R"((?:,?\s+\d{4})?\b)"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(R"(\b(?:today|tomorrow|yesterday)\b)"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    return patterns;
}

// Sentence punctuation that OCR often glues to the end of a link.
qsizetype trimLinkEnd(const QString& link)
{
    qsizetype end = link.size();
    while (end > 0) {
        const QChar c = link.at(end - 1);
        if (QStringLiteral(".,;:!?'\"").contains(c)) {
            --end;
        } else if (c == u')' || c == u']') {
            const QChar open = c == u')' ? u'(' : u'[';
            // A closing bracket stays while it has a partner: "example.com/a_(b)" is left whole.
            // In "example.com/a_(b))." the full stop goes first, then one bracket, as two closing
            // ones face one opening; after that the counts are equal and trimming ends.
            if (link.left(end).count(open) >= link.left(end).count(c))
                break;
            --end;
        } else {
            break;
        }
    }
    return end;
}

QString systemRegion()
{
    const QString code = QLocale::territoryToCode(QLocale::system().territory());
    // A missing code, or one that is not two characters long, is no use as a telephone region,
    // hence the fixed default.
    return code.size() == 2 ? code : QStringLiteral("US");
}

}  // namespace

DataDetector::DataDetector(QString defaultRegion)
    : region_(defaultRegion.isEmpty() ? systemRegion() : defaultRegion.toUpper())
{
}

QList<DataDetector::Match> DataDetector::matches(const QString& text) const
{
    QList<Match> found;

    for (auto it = webLinkPattern().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Trimming only shortens the end, so the captured start still holds, but the length must
        // come from the trimmed text.
        const QString raw = m.captured().left(trimLinkEnd(m.captured()));
        const bool hasScheme = raw.startsWith(u"http://", Qt::CaseInsensitive)
                               || raw.startsWith(u"https://", Qt::CaseInsensitive);
        // Without a scheme QUrl would take "example.com" for a relative path. The added prefix
        // goes into the URL only and does not count towards the length.
        const QUrl url(hasScheme ? raw : QStringLiteral("http://") + raw);
        if (UrlOpener::isAllowed(url))
            found.append({DetectedDataType::link, m.capturedStart(), raw.size(), url});
    }

    for (auto it = emailPattern().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QUrl url(QStringLiteral("mailto:") + m.captured());
        if (UrlOpener::isAllowed(url))
            found.append({DetectedDataType::link, m.capturedStart(), m.capturedLength(), url});
    }

    for (const QRegularExpression& pattern : datePatterns())
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            found.append({DetectedDataType::date, m.capturedStart(), m.capturedLength(), std::nullopt});
        }

    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    const QByteArray utf8 = text.toUtf8();
    // Numbers without a country code are read as belonging to region_, and VALID drops digit runs
    // that merely look like a number. The last argument limits how many failed candidates the
    // matcher tries before it gives up on the text.
    PhoneNumberMatcher matcher(util, std::string(utf8.constData(), utf8.size()), region_.toStdString(),
                               PhoneNumberMatcher::VALID, 20);
    while (matcher.HasNext()) {
        PhoneNumberMatch m;
        if (!matcher.Next(&m))
            break;
        // The link needs a form that works from any country: "030 123456" read in region DE
        // becomes "+4930123456".
        std::string international;
        util.Format(m.number(), PhoneNumberUtil::E164, &international);
        // libphonenumber counts in UTF-8 bytes; we count in UTF-16 units.
        const qsizetype start = QString::fromUtf8(utf8.constData(), m.start()).size();
        // Decoding the bytes and counting the result converts the units. In "é 030 123456" the
        // number starts at byte 3, as "é" takes two bytes, but at unit 2.
        const qsizetype length = QString::fromUtf8(m.raw_string().data(), qsizetype(m.raw_string().size())).size();
        const QUrl url(QStringLiteral("tel:") + QString::fromStdString(international));
        // A refused URL costs a number only its link, whereas refused web and mail addresses are
        // left out altogether.
        found.append({DetectedDataType::phoneNumber, start, length,
                      UrlOpener::isAllowed(url) ? std::optional<QUrl>(url) : std::nullopt});
    }

    // Items equal in start and length keep the order in which the passes added them, so a date
    // wins over a telephone number on the same characters.
    std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.length > b.length;
    });
    QList<Match> result;
    qsizetype coveredUntil = 0;
    for (const Match& match : found) {
        // For "14 December 12" the patterns find "14 December" at 0 and "December 12" at 3, both
        // 11 long. The first covers up to 11, so the second is dropped.
        if (match.start < coveredUntil)
            continue;
        result.append(match);
        coveredUntil = match.start + match.length;
    }
    return result;
}

std::optional<DetectedData> DataDetector::firstData(const QString& text) const
{
    // The whole line has to be scanned, since a later pass can find an item further left.
    const QList<Match> all = matches(text);
    if (all.isEmpty())
        return std::nullopt;
    return DetectedData{all.first().type, all.first().url};
}
