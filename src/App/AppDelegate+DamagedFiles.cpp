#include "App/AppDelegate.h"

#include "App/UserNotices.h"
#include "Core/BidiText.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/DamagedFiles.h"

#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

// Paths as a line of text may hold them: each whole on one line where it
// fits, a line breaking before it rather than inside it, so that none is cut
// after its leading "/" ("保管先：/" above "home/…"). Lines may break at
// every slash and hyphen of a path, and not between a path and the mark
// before it; a word joiner takes each place inside a path, a zero-width
// space goes before each. Joined by the language's own mark ("、").
QString pathList(const QStringList& paths, const QString& separator)
{
    QStringList kept;
    for (const QString& path : paths) {
        QString whole;
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, path);
        qsizetype from = 0;
        while (breaks.toNextBoundary() > 0 && breaks.position() < path.size()) {
            whole += path.mid(from, breaks.position() - from) + QChar(0x2060);
            from = breaks.position();
        }
        kept << QChar(0x200B) + whole + path.mid(from);
    }
    return kept.join(separator);
}

}  // namespace

// Files found damaged are told of without taking the keyboard: the notice
// may come while the user types (a note, a capture's text), where an alert
// would take the next keys and vanish with them. Each file set aside is news
// of its own.
void AppDelegate::watchDamagedFiles()
{
    connect(&DamagedFiles::shared(), &DamagedFiles::noticeAdded, this, &AppDelegate::scheduleDamagedFilesNotice,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    scheduleDamagedFilesNotice();  // what was set aside before the program was ready to tell
}

// Told after the start (or the step) that set the files aside has finished.
void AppDelegate::scheduleDamagedFilesNotice()
{
    if (damagedFilesNoticePending_)
        return;
    damagedFilesNoticePending_ = true;
    QTimer::singleShot(0, this, [this] {
        damagedFilesNoticePending_ = false;
        tellDamagedFiles();
    });
}

void AppDelegate::tellDamagedFiles()
{
    const QList<DamagedFiles::Notice> setAside = DamagedFiles::shared().takeNotices();
    struct Telling {
        DamagedFiles::Kind kind;
        const char* title;
        const char* message;
    };
    static const Telling tellings[] = {
        {DamagedFiles::Kind::settings, "notification_damaged_settings_title", "notification_damaged_settings_msg"},
        {DamagedFiles::Kind::notes, "notification_damaged_notes_title", "notification_damaged_notes_msg"},
    };
    LanguageManager& texts = LanguageManager::shared();
    for (const DamagedFiles::Notice& notice : setAside) {
        for (const Telling& telling : tellings)
            if (notice.kind == telling.kind)
                notices().tell(UserNotices::Topic::filesSetAside, texts.string(telling.title),
                               texts.string(telling.message).arg(BidiText::leftToRight(notice.keptAs, texts.layoutDirection())));
    }
}

// Restore Last and Restore All say how many captures they could not read,
// so that an older capture coming back is never taken for the newest.
void AppDelegate::tellUnreadableCaptures(int count, const QStringList& setAsideAs)
{
    if (count <= 0)
        return;
    LanguageManager& texts = LanguageManager::shared();
    QString body = texts.counted("notification_unreadable_captures_count", count);
    if (!setAsideAs.isEmpty())
        body += u'\n' + texts.string("notification_damaged_records_kept")
                                .arg(BidiText::leftToRight(pathList(setAsideAs, texts.string("format_list_separator")),
                                                           texts.layoutDirection()));
    notices().tell(UserNotices::Topic::capturesUnreadable, texts.counted("notification_unreadable_captures_title", count), body);
}
