/*
 * Puts the text on the clipboard first, then writes an audit entry that carries the length but not
 * the text itself.
 */
#include "Overlay/RecognizedTextCopier.h"

#include "Core/AuditLogger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBoundaryFinder>

namespace RecognizedTextCopier {

void copy(const QString& text, const QUuid& captureID, AuditLogger& audit)
{
    // A fresh mime object replaces every earlier format, images included.
    auto* data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of the mime object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    audit.log(AuditLogger::EventType::copy, QStringLiteral("Text copied via selection"), captureID,
              AuditLogger::UserInfo{{QStringLiteral("textLength"), QString::number(characterCount(text))}});
}

qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each step lands on the next cluster's end; "e" plus a combining accent counts 1, empty text
    // 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

}  // namespace RecognizedTextCopier
