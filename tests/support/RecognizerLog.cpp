/*
 * Reads the program's log from the size it had when the object was made. Each query reads that
 * stretch afresh through logSince(), which first waits for pending writes, and then searches it
 * for the lines it needs.
 */
#include "support/RecognizerLog.h"

#include "Core/Logger.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>


namespace {

QByteArray logSince(qint64 start)
{
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The log starts anew where it was archived meanwhile.
    if (file.size() >= start)
        file.seek(start);
    return file.readAll();
}

}  // namespace

RecognizerLog::RecognizerLog()
{
    // Messages still waiting to be written would otherwise land after the offset and count as new.
    Logger::shared().waitForPendingWrites();
    start_ = QFile(Logger::shared().getLogFileURL()).size();
}

QStringList RecognizerLog::lines() const
{
    return QString::fromUtf8(logSince(start_)).split(u'\n', Qt::SkipEmptyParts);
}

bool RecognizerLog::waitFor(const QString& text, std::chrono::milliseconds timeout) const
{
    return TestEnvironment::waitFor([&] { return QString::fromUtf8(logSince(start_)).contains(text); }, timeout);
}

QList<int> RecognizerLog::engines(int models) const
{
    QList<int> counts(models, 0);
    static const QRegularExpression told(QStringLiteral("Text engines now: ([^(]*) \\("));
    const QStringList all = lines();
    // Searched from the end, so the newest matching line wins.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch match = told.match(all[i]);
        if (!match.hasMatch())
            continue;
        const QStringList models = match.captured(1).split(QStringLiteral(", "));
        // "eng 2, Latin 1, vie 0" gives 2, 1, 0: the number follows each name's last space. Extra
        // models are ignored, and absent ones stay 0.
        for (qsizetype m = 0; m < std::min<qsizetype>(models.size(), counts.size()); ++m)
            counts[m] = models[m].section(u' ', -1).toInt();
        break;
    }
    return counts;
}

int RecognizerLog::threads() const
{
    static const QRegularExpression told(QStringLiteral("Reading text on (\\d+) thread"));
    int threads = 0;
    // Later matches overwrite earlier ones, which leaves the last recognition's count.
    for (const QString& line : lines())
        if (const QRegularExpressionMatch match = told.match(line); match.hasMatch())
            threads = match.captured(1).toInt();
    return threads;
}
