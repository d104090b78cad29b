#pragma once

#include <QString>
#include <Qt>

// The texts of the text-selection view.
namespace TextSelectionTexts {

// The user-interface text for `key` in the chosen language.
QString text(const char* key);
// The text for `key` that counts `count` things, in its plural form.
QString counted(const char* key, qint64 count);
// The status line after a recognition that failed or could not start.
QString recognitionFailed();
// The reading direction of the chosen language, which the toolbar follows.
Qt::LayoutDirection layoutDirection();

}  // namespace TextSelectionTexts
