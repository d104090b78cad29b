#pragma once

#include <QString>

// The texts and log lines of the text-selection view, in one place.
namespace TextSelectionTexts {

// The user-interface text for `key` in the chosen language.
QString text(const char* key);
// The status line after a recognition that failed or could not start.
QString recognitionFailed();
void logWarning(const QString& message);

}  // namespace TextSelectionTexts
