#pragma once

#include "Core/Result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// What the update feed announces: the newest version and where to get it.
//
// The feed is a signed envelope, so nothing in it is believed before the
// signature over its exact bytes checks out:
//   {"feed": "<base64 of the announcement's JSON>", "signature": "<base64 Ed25519>"}
// and the announcement is
//   {"version": "1.2.0", "build": "42", "downloadPage": "https://…", "notes": "…"}
// where build, downloadPage and notes may be left out.
struct UpdateFeed {
    QString version;
    QString build;
    QUrl downloadPage;  // empty unless an https or http address
    QString notes;

    // The largest feed read; a bigger answer is not a feed of ours.
    static constexpr qint64 maxDocumentSize = 64 * 1024;

    static Result<UpdateFeed> fromSignedDocument(const QByteArray& document, const QByteArray& publicKey);
    // The envelope for an announcement, as the release tooling (and the
    // tests) write it.
    static QByteArray signedDocument(const QByteArray& announcement, const QByteArray& signature);

    // Compares dotted versions number by number ("1.10" > "1.9", "1.0" == "1"),
    // then the builds the same way: negative, zero or positive.
    static int compareVersions(const QString& left, const QString& right);
    bool isNewerThan(const QString& currentVersion, const QString& currentBuild) const;
};
