#pragma once

#include <QString>

#include <utility>

class AppSettings;

// Keeps the auto-save folder the user chose, as a folder bookmark and a path
// in the preferences, and opens it for a caller's work. Holds no state of its
// own; any thread may call it.
class SecurityScopedBookmarkManager {
public:
    static SecurityScopedBookmarkManager& shared();  // over AppSettings::shared()
    explicit SecurityScopedBookmarkManager(AppSettings& settings);

    // Records `folderPath` as the auto-save folder.
    void setAutoSaveLocation(const QString& folderPath);

    // The folder to write into: the bookmarked folder, else the stored path,
    // else the Desktop, else the home folder. Always gives a path.
    QString resolvedAutoSaveURL();

    // Runs `body` with the resolved folder and hands back its result; an
    // exception from `body` passes through unchanged.
    template <typename Body>
    auto withAutoSaveAccess(Body&& body) -> decltype(body(std::declval<const QString&>()))
    {
        const QString folder = resolvedAutoSaveURL();
        // Folders need no scoped access on this platform: nothing to start,
        // so nothing to stop afterwards, whichever way the body ends.
        return std::forward<Body>(body)(folder);
    }

private:
    AppSettings& settings_;
};
