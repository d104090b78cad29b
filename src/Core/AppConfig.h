#pragma once

#include "Core/AppInfoKey.h"
#include "Core/AppLink.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// Values the build records about the program (version, build number,
// crash-report endpoint, update feed and key, link overrides), read with one
// cleaning rule and built-in fallbacks. Nothing is cached.
//
// Every reader takes the information dictionary it reads from; the default is
// the program's own (compiled in by CMake), tests pass their own.
class AppConfig {
public:
    AppConfig() = delete;

    using InfoDictionary = QVariantMap;

    // The build's values keyed by the text of AppInfoKey.
    static const InfoDictionary& bundleInfo();

    static const QString supportEmail;        // configured by the build
    static const QString crashReportSubject;  // "Pelloquin Linux Crash Report"

    // The trimmed value, or nothing when it is missing, empty or an
    // unexpanded "$(NAME)" build-setting reference.
    static std::optional<QString> infoString(AppInfoKey key, const InfoDictionary& info = bundleInfo());

    // Never empty: the build's override, else the built-in address.
    static QString link(AppLink link, const InfoDictionary& info = bundleInfo());

    static QString appVersion(const InfoDictionary& info = bundleInfo());   // else "0"
    static QString appBuild(const InfoDictionary& info = bundleInfo());     // else "0"
    static QString releaseName(const InfoDictionary& info = bundleInfo());  // version "+" build
};
