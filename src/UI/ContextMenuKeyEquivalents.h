#pragma once

#include <QObject>

class QMenu;

// The keys a capture's context menu shows beside its items act while the
// menu is open, as a menu's key equivalents do: the menu closes and the
// item's command runs. An item that opens a tool's submenu (Pen, Highlighter,
// Text, Blur) chooses that tool.
class ContextMenuKeyEquivalents : public QObject {
    Q_OBJECT

public:
    // Lives as long as `menu`.
    static void install(QMenu* menu);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ContextMenuKeyEquivalents(QMenu* menu);
    QMenu* menu_;
};
