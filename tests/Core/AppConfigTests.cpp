/*
 * Checks how raw settings in a key-value dictionary become a version, a build number, a release
 * name and web links. The cases start with the rules for trimming a value and for treating it as
 * absent, then show what takes the place of an absent one. Most tests pass a dictionary of their
 * own, so their results do not depend on how the program was built; one calls the same functions
 * without a dictionary to look at the program's own values.
 */
#include "Core/AppConfig.h"

#include <gtest/gtest.h>

namespace {

QString key(AppInfoKey k)
{
    return AppInfoKeys::toString(k);
}

}  // namespace

TEST(AppConfig, ReadsTrimmedValuesAndTreatsEmptyOrUnexpandedAsAbsent)
{
    // A placeholder counts as unexpanded only if the trimmed text both opens with "$(" and closes
    // with ")". "$(HALF" and "x)" each have just one end of that, so they come back unchanged.
    const struct { QVariant stored; std::optional<QString> expected; } cases[] = {
        {QStringLiteral("  1.4.2\n"), QStringLiteral("1.4.2")},
        {57, QStringLiteral("57")},
        {QStringLiteral("$(MARKETING_VERSION)"), std::nullopt},
        {QStringLiteral("  $(MARKETING_VERSION) \n"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("$(HALF"), QStringLiteral("$(HALF")},
        {QStringLiteral("x)"), QStringLiteral("x)")},
        {QVariant(), std::nullopt},
    };
    for (const auto& c : cases) {
        AppConfig::InfoDictionary info;
        // An invalid QVariant stands for a key that is missing altogether. The QString() row is
        // still a valid QVariant, so it is stored and tests a key that is present but empty.
        if (c.stored.isValid())
            info.insert(key(AppInfoKey::bundleShortVersion), c.stored);
        EXPECT_EQ(AppConfig::infoString(AppInfoKey::bundleShortVersion, info), c.expected)
            << c.stored.toString().toStdString();
    }
}

TEST(AppConfig, VersionBuildAndReleaseNameFallBackToZero)
{
    const AppConfig::InfoDictionary full{
        {key(AppInfoKey::bundleShortVersion), QStringLiteral("  1.4.2\n")},
        {key(AppInfoKey::bundleVersion), 57},
    };
    EXPECT_EQ(AppConfig::appVersion(full), "1.4.2");
    EXPECT_EQ(AppConfig::appBuild(full), "57");
    EXPECT_EQ(AppConfig::releaseName(full), "1.4.2+57");

    const AppConfig::InfoDictionary unexpanded{{key(AppInfoKey::bundleShortVersion), "$(V)"}};
    EXPECT_EQ(AppConfig::appVersion(unexpanded), "0");
    // Version and build fall back separately, so an empty dictionary still gives a well-formed
    // name.
    EXPECT_EQ(AppConfig::releaseName({}), "0+0");
}

TEST(AppConfig, LinksUseTheOverrideElseTheBuiltInAddress)
{
    const AppConfig::InfoDictionary none;
    // Cutting the 15 characters of "/pelloquin/help" off the help link leaves the site's root,
    // from which the other expected addresses are built. The next line confirms that this suffix
    // was really what was cut.
    const QString site = AppConfig::link(AppLink::help, none).chopped(QStringLiteral("/pelloquin/help").size());
    EXPECT_TRUE(AppConfig::link(AppLink::help, none).endsWith("/pelloquin/help"));
    EXPECT_EQ(AppConfig::link(AppLink::privacyPolicy, none), site + "/privacy");
    EXPECT_EQ(AppConfig::link(AppLink::termsOfUse, none), site + "/terms");
    EXPECT_EQ(AppConfig::link(AppLink::updateDownload, none), site + "/pelloquin/download");
    EXPECT_EQ(AppConfig::link(AppLink::updateFeed, none), site + "/pelloquin/download");
    // An override that is present but empty must not produce an empty link.
    EXPECT_EQ(AppConfig::link(AppLink::termsOfUse, {{key(AppInfoKey::termsOfUseURL), ""}}), site + "/terms");

    const AppConfig::InfoDictionary overrides{
        {key(AppInfoKey::termsOfUseURL), " https://t.example/terms \n"},
        {key(AppInfoKey::privacyPolicyURL), "https://p.example"},
        {key(AppInfoKey::updateDownloadURL), "https://d.example/get"},
    };
    EXPECT_EQ(AppConfig::link(AppLink::termsOfUse, overrides), "https://t.example/terms");
    EXPECT_EQ(AppConfig::link(AppLink::privacyPolicy, overrides), "https://p.example");
    // Without a feed of its own, the feed is the download page.
    EXPECT_EQ(AppConfig::link(AppLink::updateFeed, overrides), "https://d.example/get");
    auto withFeed = overrides;
    withFeed.insert(key(AppInfoKey::updateFeedURL), "https://f.example/feed.json");
    EXPECT_EQ(AppConfig::link(AppLink::updateFeed, withFeed), "https://f.example/feed.json");
    // Help has no override.
    withFeed.insert(QStringLiteral("PelloquinHelpURL"), "https://h.example");
    EXPECT_EQ(AppConfig::link(AppLink::help, withFeed), site + "/pelloquin/help");
}

TEST(AppConfig, TheProgramsOwnValuesComeFromTheBuild)
{
    // The default build configures no crash-report endpoint: monitoring stays off.
    EXPECT_EQ(AppConfig::infoString(AppInfoKey::crashReportDSN), std::nullopt);
    EXPECT_FALSE(AppConfig::appVersion().isEmpty());
    // "0" is the fallback, so seeing it here would mean the build supplied no usable version.
    EXPECT_NE(AppConfig::appVersion(), "0");
    EXPECT_FALSE(AppConfig::supportEmail.isEmpty());
    EXPECT_EQ(AppConfig::crashReportSubject, "Pelloquin Linux Crash Report");
}

TEST(AppInfoKey, RawValuesRoundTripExactly)
{
    for (AppInfoKey k : AppInfoKeys::allCases())
        EXPECT_EQ(AppInfoKeys::fromString(AppInfoKeys::toString(k)), k);
    EXPECT_EQ(AppInfoKeys::toString(AppInfoKey::termsOfUseURL), "PelloquinTermsURL");
    EXPECT_EQ(AppInfoKeys::toString(AppInfoKey::bundleShortVersion), "CFBundleShortVersionString");
    EXPECT_EQ(AppInfoKeys::fromString("cfbundleversion"), std::nullopt);
    // Adding or removing a key means changing this count; the round trip above picks up the new
    // list by itself.
    EXPECT_EQ(AppInfoKeys::allCases().size(), 8);
}
