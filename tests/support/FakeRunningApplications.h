/*
 * Answers from two public fields, read anew at each call, so a test can change either of them
 * between calls.
 */
#pragma once

#include "Platform/RunningApplications.h"

// A fixed list for tests.
class FakeRunningApplications final : public RunningApplications {
public:
    std::vector<RunningApplication> applications;
    std::optional<QString> ownIdentifier = QStringLiteral("pelloquin");

    std::vector<RunningApplication> runningApplications() const override { return applications; }
    std::optional<QString> ownBundleIdentifier() const override { return ownIdentifier; }
};
