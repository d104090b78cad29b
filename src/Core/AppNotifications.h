#pragma once

#include <QObject>
#include <QString>

#include <array>

// The application's internal announcements. Each notification name is one
// signal of the shared object; posting is emitting, observing is connecting
// (with a context object, so an observer that goes away stops observing).
// Signals reach direct connections synchronously on the posting thread.
class AppNotifications : public QObject {
    Q_OBJECT
public:
    static AppNotifications& shared();

    // The names' raw strings, as other components may spell them.
    static constexpr const char* languageChangedName = "LanguageChanged";
    static constexpr const char* ghostModeToggledName = "GhostModeToggled";
    static constexpr const char* toolManagerToolChangedName = "ToolManagerToolChanged";
    static constexpr const char* toolManagerSettingsChangedName = "ToolManagerSettingsChanged";
    static constexpr const char* stickyNoteHistoryChangedName = "StickyNoteHistoryChanged";
    static constexpr const char* smartRestoreCheckVisibilityName = "smartRestoreCheckVisibility";
    static constexpr const char* activeBundleIDKey = "activeBundleID";  // the one user-info key

    static const std::array<const char*, 6>& allNames();

    // Emits the signal of the name `rawName` (user info: `activeBundleID` for
    // smartRestoreCheckVisibility). Returns false for a name that is not ours.
    bool post(const QString& rawName, const QString& activeBundleID = QString());

    explicit AppNotifications(QObject* parent = nullptr);

signals:
    void languageChanged();
    void ghostModeToggled();
    void toolManagerToolChanged();
    void toolManagerSettingsChanged();
    void stickyNoteHistoryChanged();
    void smartRestoreCheckVisibility(const QString& activeBundleID);
};
