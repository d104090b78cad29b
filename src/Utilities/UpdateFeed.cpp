/*
 * Reads and writes the signed update document, a JSON envelope holding an announcement and its
 * signature, both in Base64. Reading goes from the outside in: size, envelope, signature, and only
 * then the fields of the announcement. The version check on those fields bounds what the
 * comparison functions later parse from the feed.
 */
#include "Utilities/UpdateFeed.h"

#include "Platform/UpdateSignature.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

QByteArray strictBase64(const QString& text)
{
    // Malformed input gives an empty array, which the caller treats like a missing field.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

bool isVersionText(const QString& text)
{
    // One to six parts of at most nine digits, so each fits a qlonglong: "1.2.3" passes, "1..2"
    // and "1.2-beta" do not.
    static const QRegularExpression pattern(QStringLiteral(R"(^[0-9]{1,9}(\.[0-9]{1,9}){0,5}$)"));
    return pattern.match(text).hasMatch();
}

}  // namespace

Result<UpdateFeed> UpdateFeed::fromSignedDocument(const QByteArray& document, const QByteArray& publicKey)
{
    if (document.size() > maxDocumentSize)
        return Result<UpdateFeed>::failure(QStringLiteral("the feed is too large"));
    // Text that is not JSON yields an empty object, whose missing fields read as empty strings, so
    // the emptiness check below catches that case too.
    const QJsonObject envelope = QJsonDocument::fromJson(document).object();
    const QByteArray announcement = strictBase64(envelope.value(QStringLiteral("feed")).toString());
    const QByteArray signature = strictBase64(envelope.value(QStringLiteral("signature")).toString());
    if (announcement.isEmpty() || signature.isEmpty())
        return Result<UpdateFeed>::failure(QStringLiteral("the feed is not a signed update feed"));
    // The signature covers the decoded announcement bytes, not the envelope around them. It must
    // match before those bytes are parsed.
    if (!UpdateSignature::verify(announcement, signature, publicKey))
        return Result<UpdateFeed>::failure(QStringLiteral("the feed's signature does not match the update key"));

    const QJsonObject fields = QJsonDocument::fromJson(announcement).object();
    UpdateFeed feed;
    feed.version = fields.value(QStringLiteral("version")).toString().trimmed();
    feed.build = fields.value(QStringLiteral("build")).toString().trimmed();
    feed.notes = fields.value(QStringLiteral("notes")).toString();
    if (!isVersionText(feed.version) || (!feed.build.isEmpty() && !isVersionText(feed.build)))
        return Result<UpdateFeed>::failure(QStringLiteral("the feed names no valid version"));
    // An unusable page address does not reject the feed; downloadPage simply stays unassigned.
    const QUrl page(fields.value(QStringLiteral("downloadPage")).toString(), QUrl::StrictMode);
    const QString scheme = page.scheme().toLower();
    if (page.isValid() && !page.host().isEmpty() && (scheme == u"https" || scheme == u"http"))
        feed.downloadPage = page;
    return feed;
}

QByteArray UpdateFeed::signedDocument(const QByteArray& announcement, const QByteArray& signature)
{
    const QJsonObject envelope{{QStringLiteral("feed"), QString::fromLatin1(announcement.toBase64())},
                               {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

int UpdateFeed::compareVersions(const QString& left, const QString& right)
{
    const QStringList a = left.split(u'.');
    const QStringList b = right.split(u'.');
    // Parts compare as numbers and missing ones count as 0: 1.10 is above 1.9, and 1.2 equals
    // 1.2.0.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qlonglong x = i < a.size() ? a.at(i).toLongLong() : 0;
        const qlonglong y = i < b.size() ? b.at(i).toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool UpdateFeed::isNewerThan(const QString& currentVersion, const QString& currentBuild) const
{
    const int byVersion = compareVersions(version, currentVersion);
    if (byVersion != 0)
        return byVersion > 0;
    // The build only breaks a tie between equal versions; a feed without a build is then not
    // newer.
    return !build.isEmpty() && compareVersions(build, currentBuild) > 0;
}
