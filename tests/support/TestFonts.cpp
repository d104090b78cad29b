#include "support/TestFonts.h"

#include <QFontInfo>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

#include <mutex>

namespace TestFonts {

namespace {

struct Family {
    const char* name;
    const char* package;
};

// Only the families a test or benchmark draws in.
constexpr Family families[] = {
    {"DejaVu Sans", "fonts-dejavu-core"},
    {"DejaVu Sans Mono", "fonts-dejavu-core"},
    {"DejaVu Serif", "fonts-dejavu-core"},
    {"Liberation Mono", "fonts-liberation"},
    {"Liberation Sans", "fonts-liberation"},
    {"Liberation Serif", "fonts-liberation"},
    {"Nimbus Mono PS", "fonts-urw-base35"},
    {"Nimbus Roman", "fonts-urw-base35"},
    {"Nimbus Sans", "fonts-urw-base35"},
};

}  // namespace

QString whyMissing(const QString& family)
{
    const Family* known = nullptr;
    for (const Family& candidate : families)
        if (family.compare(QLatin1String(candidate.name), Qt::CaseInsensitive) == 0)
            known = &candidate;
    if (!known)
        return QStringLiteral("no Debian package is known for the font family \"%1\": name it in tests/support/TestFonts.cpp "
                              "and install it in scripts/install-deps")
            .arg(family);
    const QString given = QFontInfo(QFont(family)).family();
    // Qt names the foundry too ("Nimbus Sans [urw]") where two foundries
    // make a family of the same name.
    const QString givenFamily = given.section(QStringLiteral(" ["), 0, 0);
    if (givenFamily.compare(family, Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral("the font family \"%1\" is not installed (fontconfig gives \"%2\" in its place): install the "
                          "Debian package %3 (scripts/install-deps does)")
        .arg(family, given, QLatin1String(known->package));
}

QFont named(const QString& family, int pixelSize)
{
    static std::mutex mutex;
    static QHash<QString, QString> missingOf;
    static QSet<QString> toldIn;  // test and family: a page of lines fails its test once
    const std::scoped_lock lock(mutex);
    const QString key = family.toCaseFolded();
    if (!missingOf.contains(key))
        missingOf.insert(key, whyMissing(family));
    const QString& missing = missingOf[key];
    if (!missing.isEmpty()) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        // A benchmark's figures in a substitute would be figures of another font.
        if (!test)
            qFatal("%s", qPrintable(missing));
        const QString told = QLatin1String(test->test_suite_name()) + u'.' + QLatin1String(test->name()) + u'/' + key;
        if (!toldIn.contains(told)) {
            toldIn.insert(told);
            ADD_FAILURE() << missing.toStdString();
        }
    }
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace TestFonts
