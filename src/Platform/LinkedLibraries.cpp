/*
 * Builds the list of linked libraries with their licences and holders, and turns an entry into one
 * line of text. Versions come from the library at run time (Qt, OpenSSL, Tesseract, Leptonica) or
 * from header macros at compile time (libsecret, libcanberra). The other entries have an empty
 * version, which notice() leaves out.
 */
#include "Platform/LinkedLibraries.h"

// glib's headers use `signals` as an identifier, which Qt defines as a macro.
#undef signals
#include <libsecret/secret.h>
// Puts Qt's macro back, so Qt headers read after this point can still use it.
#define signals Q_SIGNALS

#include <canberra.h>
#include <leptonica/allheaders.h>
#include <openssl/crypto.h>
#include <tesseract/baseapi.h>

#include <QtGlobal>

namespace {

QString leptonicaVersion()
{
    char* text = getLeptonicaVersion();
    QString version = QString::fromLatin1(text ? text : "");
    // Leptonica allocated this string for the caller, so its own lept_free releases it; `version`
    // already holds a copy.
    lept_free(text);
    return version.remove(QStringLiteral("leptonica-"));
}

QString openSslVersion()
{
    // "OpenSSL 3.0.11 19 Sep 2023": the number is the second word.
    const QStringList words = QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)).split(u' ');
    // A text without a space gives an empty version instead of an index out of range.
    return words.size() > 1 ? words.at(1) : QString();
}

}  // namespace

QString LinkedLibrary::notice() const
{
    QString text = name;
    // Without a version the colon follows the name directly: "libphonenumber: Apache License 2.0
    // (The Libphonenumber Authors)".
    if (!version.isEmpty())
        text += u' ' + version;
    return text + QStringLiteral(": ") + licence + QStringLiteral(" (") + holders + u')';
}

namespace LinkedLibraries {

const QList<LinkedLibrary>& all()
{
    // Filled on the first call and kept until exit, so the versions are asked once and the
    // returned reference stays valid.
    static const QList<LinkedLibrary> libraries = {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("GNU Lesser General Public License v3"),
         QStringLiteral("The Qt Company Ltd. and other contributors")},
        {QStringLiteral("OpenSSL"), openSslVersion(), QStringLiteral("Apache License 2.0"),
         QStringLiteral("The OpenSSL Project Authors")},
        {QStringLiteral("Tesseract OCR"), QString::fromLatin1(tesseract::TessBaseAPI::Version()),
         QStringLiteral("Apache License 2.0"), QStringLiteral("Google Inc. and the Tesseract contributors")},
        {QStringLiteral("Leptonica"), leptonicaVersion(), QStringLiteral("BSD 2-Clause License"),
         QStringLiteral("Dan S. Bloomberg and the Leptonica contributors")},
        {QStringLiteral("libphonenumber"), QString(), QStringLiteral("Apache License 2.0"),
         QStringLiteral("The Libphonenumber Authors")},
        {QStringLiteral("libsecret"),
         QStringLiteral("%1.%2.%3").arg(SECRET_MAJOR_VERSION).arg(SECRET_MINOR_VERSION).arg(SECRET_MICRO_VERSION),
         QStringLiteral("GNU Lesser General Public License v2.1 or later"), QStringLiteral("The libsecret authors")},
        {QStringLiteral("libcanberra"), QStringLiteral("%1.%2").arg(CA_MAJOR).arg(CA_MINOR),
         QStringLiteral("GNU Lesser General Public License v2.1 or later"), QStringLiteral("Lennart Poettering and contributors")},
        {QStringLiteral("libxcb and Xlib"), QString(), QStringLiteral("MIT/X11 License"),
         QStringLiteral("The X.Org Foundation and contributors")},
    };
    return libraries;
}

}  // namespace LinkedLibraries
