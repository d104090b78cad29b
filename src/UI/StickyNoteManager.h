#pragma once

#include "Annotation/ClosedNote.h"
#include "Annotation/StickyNoteHistoryStore.h"
#include "Platform/GlobalGeometry.h"
#include "Platform/SerialQueue.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class Desktop;
class StickyNoteWindow;

// Owns every open sticky note and the short history of closed ones. A note
// that closes by any means is filed into the history unless it is blank, then
// forgotten. The history (five entries, newest first) lives in
// sticky_notes_history.json; the notes still open when the program ends are
// kept in a file of their own beside it and reopened where they were at the
// next start.
//
// Implementation by concern:
//   StickyNoteManager.cpp            notes: create, close, show, hide, frontmost
//   StickyNoteManager+History.cpp    the history and the notes kept across a restart
class StickyNoteManager : public QObject {
    Q_OBJECT
public:
    using ClosedNote = ::ClosedNote;

    struct Environment {
        QString folder;              // empty: the program's data folder
        Desktop* desktop = nullptr;  // null: the live desktop
        // A number drawn uniformly from [low, high]; empty: the global generator.
        std::function<double(double low, double high)> random;
    };

    static StickyNoteManager& shared();
    StickyNoteManager();
    explicit StickyNoteManager(Environment environment);
    ~StickyNoteManager() override;

    // --- Notes (StickyNoteManager.cpp)
    // A new empty note near the pointer, or the closed note reopened (text,
    // colour, position; the standard size).
    StickyNoteWindow* createNote(const std::optional<ClosedNote>& closed = std::nullopt);
    // The note that has the keyboard, else the most recently created open note.
    StickyNoteWindow* frontmostNote() const;
    const QList<StickyNoteWindow*>& activeNotes() const { return activeNotes_; }
    void closeAllNotes();
    void showAllNotes();
    void hideAllNotes();
    void unhideAllNotes();
    bool hasActiveNotes() const;
    bool hasVisibleNotes() const;
    bool hasHiddenNotes() const;
    void removeNote(StickyNoteWindow* note);
    void printDebugInfo() const;
    // Where a new note goes in this visible frame: 100 points in from the left
    // and bottom, drawn at random where the frame leaves room.
    static GlobalPoint newNoteOrigin(const GlobalRect& visibleFrame, const std::function<double(double, double)>& random);

    // --- History (StickyNoteManager+History.cpp)
    QList<ClosedNote> getHistory() const { return closedNotesHistory_; }
    void restoreMostRecent();
    void clearHistory();
    static constexpr int maxHistorySize = 5;
    QString historyFilePath() const { return history_.filePath(); }

    // --- Notes kept across a restart (StickyNoteManager+History.cpp)
    // Writes every open note, hidden ones too, that holds any text.
    void saveOpenNotes();
    // The program is ending: starts writing the open notes, on a thread of
    // their own, and stops filing notes that close from here on (the toolkit
    // may close every window on its way out; those notes stay open notes,
    // not history).
    void prepareForQuit();
    // Waits at most `within` for what prepareForQuit() writes; true once it
    // is written (or could not be, which the log says).
    bool waitForQuitWrites(std::chrono::milliseconds within);
    // Reopens the notes that were open when the program last ended.
    void reopenNotesLeftOpen();
    QString openNotesFilePath() const { return openNotes_.filePath(); }
    // Most of a note's text shown as plain text when it cannot be read as RTF.
    static constexpr qsizetype maximumRawTextBytes = 64 * 1024;

    // --- Notes not on disk (StickyNoteManager+History.cpp)
    // Why the last write of the history or of the open notes failed, while
    // some note's text is in memory only; nothing once both are written.
    std::optional<QString> unsavedReason() const;
    // Writes whatever is not on disk yet; true when nothing is left unsaved.
    bool saveNow();
    // After a failed write the next try comes by itself, sooner at first and
    // then less often (the next change or Try Again tries at once).
    static constexpr int firstRetryMilliseconds = 2000;
    static constexpr int longestRetryMilliseconds = 60000;

signals:
    // A write failed (the text stays in the notes and in memory, and every
    // open note shows a strip that says so; the next change, Try Again, the
    // retry timer or saveNow() tries again), or a write succeeded after one
    // had failed (`reason` empty).
    void saveStateChanged(const QString& reason);
    // A note with text has closed, and its text could not be written, for
    // `reason`: no strip shows it any more.
    void closedBeforeSaved(const QString& reason);

private:
    void addToHistory(const ClosedNote& note);
    void windowWillClose(StickyNoteWindow* note);
    void saveHistoryToDisk();
    void loadHistoryFromDisk();
    QList<ClosedNote> openNotesToKeep() const;
    // On the thread of the writes of the end.
    static void writeOnTheWayOut(StickyNoteHistoryStore& store, const QList<ClosedNote>& notes, const char* what);
    StickyNoteWindow* openWindow(GlobalPoint origin);
    void scheduleOpenNotesSave();
    void showRecordText(StickyNoteWindow* note, const QByteArray& text);
    static bool isBlank(const StickyNoteWindow* note);
    // Keeps which file is not on disk, and tells of a failure or a recovery.
    void noteSaveResult(bool& unsaved, bool written, const QString& reason);
    void scheduleRetry();

    Environment environment_;
    Desktop& desktop_;
    QList<StickyNoteWindow*> activeNotes_;
    QList<ClosedNote> closedNotesHistory_;
    StickyNoteHistoryStore history_;
    StickyNoteHistoryStore openNotes_;
    QTimer openNotesSaveTimer_;
    QTimer retryTimer_;
    int nextRetryMilliseconds_ = firstRetryMilliseconds;
    bool quitting_ = false;
    bool historyUnsaved_ = false;    // the last history write failed
    bool openNotesUnsaved_ = false;  // the last open-notes write failed
    QString unsavedReason_;
    // The writes once quitting_; last, so they finish while the rest exists.
    SerialQueue quitWrites_{QStringLiteral("com.pelloquin.notes.quit")};
};
