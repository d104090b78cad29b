#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QMenu;

// A capture's right-click menu read as text, in the current language.
namespace CaptureMenuText {

// The menu as lines: "-" for a separator, else the title.
QStringList lines(const QMenu& menu);
// The item titled `title`, or null.
QAction* item(const QMenu& menu, const QString& title);
// The menu a capture opens with the default settings, top to bottom.
QStringList defaultLines();

}  // namespace CaptureMenuText
