#pragma once

#include <QString>
#include <QUuid>

class AuditLogger;

// What a capture does with the text the user copies out of its text
// selection: the clipboard gets the plain text alone, and the audit log a copy
// entry with the capture's identifier and the text's length.
namespace RecognizedTextCopier {

// Puts `text` on the clipboard in place of everything there and records the
// copy of capture `captureID`.
void copy(const QString& text, const QUuid& captureID, AuditLogger& audit);

// Characters as a reader counts them (grapheme clusters): an emoji made of
// several code points counts once.
qsizetype characterCount(const QString& text);

}  // namespace RecognizedTextCopier
