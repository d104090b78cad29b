#pragma once

// The program's external links; AppConfig::link resolves each to an address.
enum class AppLink {
    help,
    privacyPolicy,
    termsOfUse,
    updateDownload,
    updateFeed,
};
