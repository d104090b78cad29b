/*
 * Puts the program's tray entry on the panel and builds the menu behind it. Setup tries a D-Bus
 * tray item first and falls back to Qt's tray icon; the pointer it sets, notifierItem_ or
 * statusItem_, later tells updateStatusMenu where to attach the menu. The menu is not edited in
 * place: a rebuild makes a new one from the registered captures and current settings, attaches it,
 * then lets the old one go. A language change rebuilds at once, while ghost mode changes are
 * gathered into one deferred rebuild. Rebuilds before setup do nothing, since there is no item to
 * attach to.
 */
#include "App/AppDelegate.h"

#include "App/UserNotices.h"
#include "Core/AppNotifications.h"
#include "Core/AppSettings.h"
#include "Core/BidiText.h"
#include "Core/Constants.h"
#include "Core/DebugLogger.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/SymbolIcons.h"
#include "Platform/Desktop.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/KeyMapping.h"
#include "Platform/StatusNotifierItem.h"
#include "UI/StickyNoteManager.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// The menu items' pictures are our own, so they look alike on every desktop.
QIcon symbolIcon(const QString& symbol)
{
    return SymbolIcons::icon(symbol);
}

// The tray icon: a viewfinder drawn here, so it never depends on an icon theme.
QIcon viewfinderIcon()
{
    QIcon icon;
    // Each size is drawn afresh rather than scaled from one picture, so the line width can follow
    // its own rule at small sizes.
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The floor of 1.5 matters at 16 pixels only, where 16 / 12 would give 1.33; 24 gives 2
        // and 48 gives 4.
        QPen pen(QColor(0x4a, 0x90, 0xe2), std::max(1.5, size / 12.0));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Margin, arm length and far edge of the frame. At 32 pixels they are 4.48, 8.96 and
        // 27.52, so the top arms end at 13.44 and 18.56 and leave a gap of 5.12 between the
        // corners.
        const double m = size * 0.14;
        const double l = size * 0.28;
        const double e = size - m;
        QPainterPath corners;
        corners.moveTo(m, m + l); corners.lineTo(m, m); corners.lineTo(m + l, m);
        corners.moveTo(e - l, m); corners.lineTo(e, m); corners.lineTo(e, m + l);
        corners.moveTo(e, e - l); corners.lineTo(e, e); corners.lineTo(e - l, e);
        corners.moveTo(m + l, e); corners.lineTo(m, e); corners.lineTo(m, e - l);
        // Drawn before a brush is set: a filled path closes its open parts, which would turn the
        // four corners into solid triangles. The brush set next is for the centre dot alone.
        painter.drawPath(corners);
        painter.setBrush(QColor(0x4a, 0x90, 0xe2));
        painter.drawEllipse(QPointF(size / 2.0, size / 2.0), size * 0.1, size * 0.1);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

}  // namespace

// Can be called again: once an item exists, a further call only rebuilds the menu, so no second
// icon appears and no signal is connected twice.
void AppDelegate::setupStatusBarItem()
{
    if (statusItem_ || notifierItem_) {
        updateStatusMenu();
        return;
    }
    // A panel that hosts D-Bus tray items gets the menu from us, item by item,
    // exactly as built here; Qt's own export would lose keys and check marks.
    if (StatusNotifierItem::isHostAvailable()) {
        auto* item = new StatusNotifierItem(viewfinderIcon(), QStringLiteral("Pelloquin"), this);
        item->setToolTip(KeyMapping::displayText(Constants::Shortcut::newCapture));
        if (item->show()) {
            // Must be set before the rebuild, because updateStatusMenu returns early while both
            // item pointers are null and the new item would be left without a menu.
            notifierItem_ = item;
            updateStatusMenu();
            connect(notifierItem_, &StatusNotifierItem::menuRequested, this, [this](QPoint screenPoint) {
                // statusMenu_ is read when the request arrives, not when the signal is connected,
                // so the menu from the latest rebuild opens. A request while it is already open is
                // ignored.
                if (statusMenu_ && !statusMenu_->isVisible())
                    statusMenu_->popup(screenPoint);
            });
            connect(&AppNotifications::shared(), &AppNotifications::languageChanged, this, &AppDelegate::updateStatusMenu);
            connect(&AppNotifications::shared(), &AppNotifications::ghostModeToggled, this, &AppDelegate::scheduleStatusMenuUpdate);
            return;
        }
        // The item could not be shown, so setup goes on to Qt's tray icon. Without the delete it
        // would linger as a child of this object until the delegate itself goes.
        delete item;
    }
    statusItem_ = new QSystemTrayIcon(viewfinderIcon(), this);
    statusItem_->setToolTip(text("status_item_tooltip_format").arg(text("app_name"), BidiText::leftToRight(KeyMapping::displayText(Constants::Shortcut::newCapture))));
    updateStatusMenu();
    statusItem_->show();
    // A left click opens the same menu as a right click, as tray users expect.
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons are left alone; the right click, for one, is served by the context menu
        // that updateStatusMenu sets.
        if (reason != QSystemTrayIcon::Trigger || !statusMenu_ || statusMenu_->isVisible())
            return;
        const Desktop& desktop = Desktop::shared();
        statusMenu_->popup(desktop.toQt(desktop.pointerLocation()).toPoint());
    });
    connect(&AppNotifications::shared(), &AppNotifications::languageChanged, this, &AppDelegate::updateStatusMenu);
    connect(&AppNotifications::shared(), &AppNotifications::ghostModeToggled, this, &AppDelegate::scheduleStatusMenuUpdate);

    // Without a tray (common on GNOME) the program must not look dead: say so
    // once, and stay reachable through hotkeys and links.
    QTimer::singleShot(1500, this, [this] {
        // Asked 1.5 seconds after setup, so a tray that turns up in the meantime keeps the notice
        // from being shown. The D-Bus route has returned before this point and does not get here.
        if (notices().isTold(UserNotices::Topic::noTray) || QSystemTrayIcon::isSystemTrayAvailable())
            return;
        const QString message = text("notification_no_tray_format")
                                    .arg(BidiText::leftToRight(KeyMapping::displayText(Constants::Shortcut::newCapture)));
        Logger::shared().warning(QStringLiteral("No system tray available"));
        notices().tellOnce(UserNotices::Topic::noTray, QStringLiteral("Pelloquin"), message);
    });
}

// Ghost mode changes every capture in one command, each announcing it: the
// menu is rebuilt once, after the command, and never from inside the menu
// item that is still being delivered (a tray that serves menus over D-Bus
// drops the old menu's connection when a new menu is set).
void AppDelegate::scheduleStatusMenuUpdate()
{
    // If five captures announce a change in one command, the first sets the flag and starts the
    // timer, and the other four return here.
    if (statusMenuUpdatePending_)
        return;
    statusMenuUpdatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change announced while the menu is being built can
        // still schedule another one.
        statusMenuUpdatePending_ = false;
        updateStatusMenu();
    });
}

void AppDelegate::updateStatusMenu()
{
    if (!statusItem_ && !notifierItem_)
        return;
    DebugLogger::shared().log(QStringLiteral("Status menu rebuilt"));
    // The old menu is held here until the new one is attached, so the tray item is not left
    // pointing at a deleted menu in between.
    std::unique_ptr<QMenu> previous = std::move(statusMenu_);
    statusMenu_ = createStatusMenu();
    // Both kinds of item get a bare pointer; statusMenu_ keeps the ownership.
    if (notifierItem_)
        notifierItem_->setMenu(statusMenu_.get());
    else
        statusItem_->setContextMenu(statusMenu_.get());
    if (previous)
        previous.release()->deleteLater();  // it may be the menu that is running this command
}

// Builds a snapshot: which entries exist depends on the captures at this moment, so a change in
// their number, visibility or ghost mode shows only after a rebuild. The caller owns the menu, and
// the actions and submenu go with it as its children.
std::unique_ptr<QMenu> AppDelegate::createStatusMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setSeparatorsCollapsible(false);
    // Each item names its command, by which menu validation enables it.
    auto add = [&](const QString& title, const char* symbol, const Constants::Shortcut* shortcut, auto command, const char* selector) {
        QAction* action = menu->addAction(symbolIcon(QString::fromLatin1(symbol)), title);
        // The compiler does not check this name against the command passed beside it, so the two
        // have to be changed together.
        action->setProperty("selector", QString::fromLatin1(selector));
        if (shortcut)
            action->setShortcut(KeyMapping::toKeySequence(*shortcut));
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    using S = Constants::Shortcut;

    add(text("menu.new"), "camera", &S::newCapture, &AppDelegate::startNewCaptureAction, "startNewCaptureAction:");
    QString sticky = text("menu.new.sticky");
    // An empty translation would leave a blank entry, so a fixed title stands in.
    if (sticky.isEmpty())
        sticky = QStringLiteral("New PelloquinNote");
    add(sticky, "note.text", &S::stickyNote, &AppDelegate::startNewStickyNote, "startNewStickyNote");
    menu->addAction(buildTimerCaptureMenuItem(menu.get()));
    menu->addAction(buildGlobalHotkeysMenuItem(menu.get()));
    menu->addSeparator();

    const QList<OverlayWindow*> overlays = registeredOverlays();
    if (!overlays.isEmpty()) {
        add(text("menu.save.all"), "square.and.arrow.down.on.square", &S::saveAll, &AppDelegate::saveAllScreenshots, "saveAllScreenshots");
        add(text("menu.copy.image"), "doc.on.clipboard", &S::copyImage, &AppDelegate::copyCurrentOverlay, "copyCurrentOverlay");
        add(text("menu.close.all"), "xmark.circle", &S::closeAll, &AppDelegate::closeAllScreenshots, "closeAllScreenshots");
        menu->addSeparator();
        // Grouping needs at least two captures; with one, neither entry is added.
        if (overlays.size() > 1) {
            if (areScreenshotsStacked)
                add(text("menu.ungroup.all"), "square.on.square.dashed", nullptr, &AppDelegate::ungroupAllScreenshots, "ungroupAllScreenshots");
            else
                add(text("menu.group.all"), "square.stack.3d.down.forward", nullptr, &AppDelegate::groupAllScreenshots, "groupAllScreenshots");
        }
        // Hide and unhide are decided separately, so with one capture shown and one hidden both
        // entries appear. Ghost mode is either-or: a single ghosted capture among three is enough
        // to offer only turning it off.
        const bool anyVisible = std::any_of(overlays.begin(), overlays.end(), [](OverlayWindow* o) { return o->isVisible(); });
        const bool anyHidden = std::any_of(overlays.begin(), overlays.end(), [](OverlayWindow* o) { return !o->isVisible(); });
        const bool anyGhost = std::any_of(overlays.begin(), overlays.end(), [](OverlayWindow* o) { return o->isGhostMode(); });
        if (anyVisible)
            add(text("menu.hide.all"), "eye.slash", &S::hideAll, &AppDelegate::hideAllScreenshots, "hideAllScreenshots");
        if (anyHidden)
            add(text("menu.unhide"), "eye", &S::unhideAll, &AppDelegate::unhideAllScreenshots, "unhideAllScreenshots");
        if (anyGhost)
            add(text("menu.ghost.mode.off"), "hand.raised.slash", &S::ghostMode, &AppDelegate::turnOffGhostMode, "turnOffGhostMode");
        else
            add(text("menu.ghost.mode.on"), "hand.point.up.braille", &S::ghostMode, &AppDelegate::turnOnGhostMode, "turnOnGhostMode");
        add(text("menu.find.pelloquins"), "scope", &S::findPelloquins, &AppDelegate::findPelloquins, "findPelloquins");
        menu->addSeparator();
    }

    add(text("menu.restore.last"), "arrow.uturn.backward", &S::restoreLast, &AppDelegate::restoreLastClosed, "restoreLastClosed");
    add(text("menu.restore.all"), "clock.arrow.2.circlepath", &S::restoreAll, &AppDelegate::restoreAllCached, "restoreAllCached");
    add(text("menu.clear.cached"), "trash", &S::clearCached, &AppDelegate::confirmClearCache, "confirmClearCache");
    menu->addSeparator();
    QAction* restoreSticky = add(text("menu.restore.sticky"), "arrow.uturn.backward", nullptr, &AppDelegate::restoreLastStickyNote, "restoreLastStickyNote");
    // With no note history the entry stays listed but greyed out, unlike the capture entries
    // above, which are left out altogether when there are no captures.
    restoreSticky->setEnabled(stickyNoteMenuState().hasHistory);
    menu->addSeparator();
    add(text("menu.settings"), "gear", &S::preferences, &AppDelegate::showPreferences, "showPreferences");
    menu->addSeparator();
    add(text("menu.about"), "info.circle", nullptr, &AppDelegate::showAboutWindow, "showAboutWindow");
    menu->addSeparator();
    add(text("menu.quit"), "power", &S::quit, &AppDelegate::confirmQuit, "confirmQuit");
    // Each opening asks again: the cache and the note history change without
    // a rebuild of the menu.
    installMenuValidation(menu.get());
    return menu;
}

QAction* AppDelegate::buildTimerCaptureMenuItem(QMenu* parent)
{
    auto* submenu = new QMenu(text("menu.capture.delayed"), parent);
    submenu->setIcon(symbolIcon(QStringLiteral("timer")));
    for (int seconds : {3, 5, 10}) {
        // "3 секунды", "5 секунд": the word takes the number's form.
        QAction* item = submenu->addAction(LanguageManager::shared().counted(QStringLiteral("menu.seconds"), seconds));
        item->setData(seconds);
        // The number is captured by value, because the loop variable is long gone when the user
        // clicks.
        connect(item, &QAction::triggered, this, [this, seconds] { startDelayedCapture(seconds); });
    }
    return submenu->menuAction();
}

// The icon and the check mark are both taken from the setting as the item is made, so a later
// change of the setting needs a new item to show in both.
QAction* AppDelegate::buildGlobalHotkeysMenuItem(QMenu* parent)
{
    auto* item = new QAction(SymbolIcons::checkable(QStringLiteral("keyboard"), AppSettings::shared().globalHotkeysEnabled()), text("menu.enable.hotkeys"), parent);
    item->setCheckable(true);
    item->setChecked(AppSettings::shared().globalHotkeysEnabled());
    connect(item, &QAction::triggered, this, &AppDelegate::toggleGlobalHotkeys);
    return item;
}

QAction* AppDelegate::buildAutoCopyMenuItem(QMenu* parent)
{
    auto* item = new QAction(SymbolIcons::checkable(QStringLiteral("doc.on.doc"), AppSettings::shared().autoCopyEnabled()), text("menu.auto.copy"), parent);
    item->setCheckable(true);
    // Setting the mark emits toggled, not triggered, so building the item does not run the command
    // and flip the setting.
    item->setChecked(AppSettings::shared().autoCopyEnabled());
    connect(item, &QAction::triggered, this, &AppDelegate::toggleAutoCopy);
    return item;
}

// Its command is shared with the settings window, where preferencesDidToggleShowInDock calls it
// only if the wanted value differs from the stored one.
QAction* AppDelegate::buildShowInDockMenuItem(QMenu* parent)
{
    auto* item = new QAction(SymbolIcons::checkable(QStringLiteral("sidebar.left"), AppSettings::shared().showInDock()), text("menu.show.dock"), parent);
    item->setCheckable(true);
    item->setChecked(AppSettings::shared().showInDock());
    connect(item, &QAction::triggered, this, &AppDelegate::toggleShowInDock);
    return item;
}

// Flips the stored value instead of reading the item's check mark, so the result does not depend
// on who calls it. The rebuild may replace the menu that is running this command, which works
// because updateStatusMenu puts off deleting the old one.
void AppDelegate::toggleAutoCopy()
{
    AppSettings::shared().setAutoCopyEnabled(!AppSettings::shared().autoCopyEnabled());
    updateStatusMenu();
}
