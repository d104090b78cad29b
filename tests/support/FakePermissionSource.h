#pragma once

#include "Platform/PermissionSource.h"

#include <QSet>
#include <QStringList>

// The test double of PermissionSource: answers what the test sets, counts the
// requests and records the settings links it was asked to open. While it
// lives it is the shared source; it puts the previous one back when destroyed.
class FakePermissionSource : public PermissionSource {
public:
    FakePermissionSource();
    ~FakePermissionSource() override;

    FakePermissionSource(const FakePermissionSource&) = delete;
    FakePermissionSource& operator=(const FakePermissionSource&) = delete;

    bool screenRecording = false;
    bool accessibility = false;
    bool settingsPanes = true;
    QSet<QString> acceptedLinks;   // links that "open"; every other link fails

    int screenRecordingQueries = 0;
    int screenRecordingRequests = 0;
    int accessibilityRequests = 0;
    QStringList openedLinks;       // every link tried, in order

    bool screenRecordingGranted() override { ++screenRecordingQueries; return screenRecording; }
    bool accessibilityTrusted() override { return accessibility; }
    void requestScreenRecording() override { ++screenRecordingRequests; }
    void requestAccessibility() override { ++accessibilityRequests; }
    bool hasSettingsPanes() override { return settingsPanes; }
    bool openSettingsLink(const QString& link) override;

private:
    PermissionSource* previous_ = nullptr;
};
