/*
 * Reads a QMenu as lines of text, finds its items by title and spells out the lines a default menu
 * should have. Those titles are looked up through LanguageManager anew at each call.
 */
#include "support/CaptureMenuText.h"

#include "Core/LanguageManager.h"

#include <QAction>
#include <QMenu>

namespace CaptureMenuText {

QStringList lines(const QMenu& menu)
{
    QStringList out;
    for (const QAction* a : menu.actions())
        out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

QAction* item(const QMenu& menu, const QString& title)
{
    // The text must match exactly, any & for a shortcut included, and the first match wins.
    for (QAction* a : menu.actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

QStringList defaultLines()
{
    const auto tr = [](const char* key) { return LanguageManager::shared().string(key); };
    // Two "-" in a row are two separators: lines() reports each action of the menu, hidden ones
    // too.
    return {tr("tool_pen"),          tr("tool_highlighter"),   tr("tool_eraser"), tr("tool_text"),
            tr("menu.ocr"),          tr("tool_blur"),          tr("tool_crop"),   tr("tool_move"),
            "-",                     tr("menu.zoom"),          tr("menu.opacity"), tr("menu.lock.screenshot"),
            tr("menu.lock.display"), "-",                      "-",               tr("save"),
            tr("menu.copy.image"),   tr("menu.share"),         "-",               "-",
            tr("menu.hide"),         tr("menu.close")};
}

}  // namespace CaptureMenuText
