#pragma once

#include <QString>

// The texts of the text-selection view.
namespace TextSelectionTexts {

// The user-interface text for `key` in the chosen language.
QString text(const char* key);
// The status line after a recognition that failed or could not start.
QString recognitionFailed();

}  // namespace TextSelectionTexts
