#pragma once

#include <QString>
#include <QStringList>

// The folders Pelloquin keeps its files in, from the XDG base-directory
// variables with their standard fallbacks under HOME.
namespace XdgPaths {

QString configHome();   // $XDG_CONFIG_HOME or ~/.config
QString dataHome();     // $XDG_DATA_HOME or ~/.local/share
QString stateHome();    // $XDG_STATE_HOME or ~/.local/state
QString cacheHome();    // $XDG_CACHE_HOME or ~/.cache
// $XDG_RUNTIME_DIR; else pelloquin-runtime-UID in the temp folder when that is
// a real folder of ours alone (0700), else cacheHome()/pelloquin-runtime.
QString runtimeDir();
QStringList configDirs();  // $XDG_CONFIG_DIRS or /etc/xdg

QString preferencesDir();  // configHome()/MorrowFell/Pelloquin
QString logsDir();         // stateHome()/MorrowFell/Pelloquin/Logs
QString appDataDir();      // dataHome()/Pelloquin  (cache, audit log, note history)

// Creates `path` (and parents) and makes the last folder user-only (0700).
// Returns false when the folder does not exist afterwards.
bool ensureUserOnlyDir(const QString& path);

// Like ensureUserOnlyDir, for folders that another user could have prepared
// in our way (under the temp folder): the last folder must be a real folder,
// not a link, and owned by us; it is made user-only. False otherwise.
bool ensurePrivateDir(const QString& path);

// Our own folder for files that must not outlive the session:
// $XDG_RUNTIME_DIR/pelloquin, or without that variable a private folder named
// with the user id under the temp folder. Empty when neither can be had safely.
QString privateRuntimeDir();

// True when `path` itself (not a link's target) is a folder owned by this user
// with mode 0700 exactly.
bool isPrivateDir(const QString& path);
// Makes `path` 0700 when it does not exist; true when it then is a private
// folder. An existing folder is never loosened or taken over.
bool makeOrCheckPrivateDir(const QString& path);

}  // namespace XdgPaths
