#include "UI/ContextMenuKeyEquivalents.h"

#include "UI/ContextMenuBuilder.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace {

// The command that chooses the tool of a submenu item, by the item's symbol.
QString toolSelectorOf(const QAction* action)
{
    static const QHash<QString, QString> selectors = {
        {QStringLiteral("pencil"), QStringLiteral("selectPen:")},
        {QStringLiteral("highlighter"), QStringLiteral("selectHighlighter:")},
        {QStringLiteral("textformat"), QStringLiteral("selectTextTool:")},
        {QStringLiteral("drop.fill"), QStringLiteral("selectBlur:")},
    };
    return selectors.value(action->property("symbol").toString());
}

// The capture the menu belongs to, as any of its commands carries it.
ContextMenuItemData captureOf(const QMenu& menu)
{
    for (const QAction* action : menu.actions())
        if (!ContextMenuBuilder::selector(action).isEmpty())
            return ContextMenuItemData{ContextMenuBuilder::itemData(action).overlay, {}};
    return {};
}

}  // namespace

void ContextMenuKeyEquivalents::install(QMenu* menu)
{
    menu->installEventFilter(new ContextMenuKeyEquivalents(menu));
}

ContextMenuKeyEquivalents::ContextMenuKeyEquivalents(QMenu* menu)
    : QObject(menu), menu_(menu)
{
}

bool ContextMenuKeyEquivalents::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != menu_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* action : menu_->actions()) {
        if (action->shortcut().isEmpty() || action->shortcut() != pressed || !action->isEnabled())
            continue;
        QString selector = ContextMenuBuilder::selector(action);
        ContextMenuItemData data = ContextMenuBuilder::itemData(action);
        if (selector.isEmpty() && action->menu()) {
            selector = toolSelectorOf(action);
            data = captureOf(*menu_);
        }
        if (selector.isEmpty())
            return false;
        // Qt's shortcut map would take the key first, and a submenu item's
        // shortcut does nothing there: the key comes to the menu instead.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        menu_->close();
        // After the menu has gone, as a chosen item's command runs.
        QTimer::singleShot(0, qApp, [selector, data] { ContextMenuBuilder::perform(selector, data); });
        return true;
    }
    return false;
}
