/*
 * Builds the note's context menu and keeps its check marks in step with the note. Items carry
 * their meaning in one of two ways: the text formats and the lock have a Tag in a dynamic
 * property, while size, list style and colour have a typed value in the action's data. A click
 * passes that value to the note's setter, and a refresh compares the same value with the note's
 * state. Just before the menu opens, menuNeedsUpdate runs over the tagged items and then over the
 * valued ones.
 */
#include "UI/StickyNoteWindow.h"

#include "Core/ColorHex.h"
#include "Core/Constants.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/StickyNotePalette.h"
#include "Core/SymbolIcons.h"
#include "Platform/KeyMapping.h"
#include "UI/ColorPaletteView.h"
#include "UI/StickyNoteTextEdit.h"
#include "UI/StickyNoteView.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

namespace {

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

// A heading is disabled so that it cannot be chosen. It has neither tag nor data, so the refresh
// passes leave it alone.
QAction* heading(QMenu* menu, const QString& title)
{
    QAction* item = menu->addAction(title);
    item->setEnabled(false);
    return item;
}

}  // namespace

QAction* StickyNoteWindow::addMenuItem(const QString& title, Tag tag, std::function<void()> action)
{
    QAction* item = menu_->addAction(title);
    item->setProperty(tagProperty, int(tag));
    item->setCheckable(true);
    // Qt flips the mark of a checkable item by itself on a click, so the mark can be relied on
    // only after a refresh has set it from the note's state.
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return item;
}

void StickyNoteWindow::setupContextMenu()
{
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("StickyNoteMenu"));
    // The menu keeps the language it is built in, and so its direction: a
    // later change of language would otherwise mirror its English lines.
    menu_->setLayoutDirection(LanguageManager::shared().layoutDirection());
    menu_->setSeparatorsCollapsible(false);
    using S = Constants::Shortcut;

    heading(menu_, text("menu.text.format"));
    struct Format {
        const char* key;
        Tag tag;
        const S* shortcut;
        void (StickyNoteWindow::*toggle)();
    };
    for (const Format& format : {Format{"format_bold", bold, &S::textBold, &StickyNoteWindow::toggleBold},
                                 Format{"format_underline", underline, &S::textUnderline, &StickyNoteWindow::toggleUnderline},
                                 Format{"format_strikethrough", strikethrough, &S::textStrikethrough, &StickyNoteWindow::toggleStrikethrough}}) {
        // The member pointer is copied into the lambda, because the table of formats is gone once
        // the loop ends.
        QAction* item = addMenuItem(text(format.key), format.tag, [this, toggle = format.toggle] { (this->*toggle)(); });
        // Each item shows its own effect: the bold entry is bold, the underline entry underlined,
        // the strikethrough entry struck out.
        QFont font = item->font();
        font.setPixelSize(14);
        font.setBold(format.tag == bold);
        font.setUnderline(format.tag == underline);
        font.setStrikeOut(format.tag == strikethrough);
        item->setFont(font);
        const QKeySequence keys = KeyMapping::toKeySequence(*format.shortcut);
        item->setShortcut(keys);
        // The key's label is written now, in the language the menu keeps:
        // drawn from the shortcut, it would follow a later change of language
        // ("Strg+B" becoming "Ctrl+B") while the rest of the menu does not.
        item->setText(item->text() + u'\t' + keys.toString(QKeySequence::NativeText));
        // The key works while the note has the keyboard, menu open or not.
        item->setShortcutContext(Qt::WindowShortcut);
        // Qt matches a window shortcut through the widgets its action belongs to, so the action is
        // put on the note as well as in the popup menu.
        addAction(item);
    }
    menu_->addSeparator();

    heading(menu_, text("menu.font.size"));
    for (const auto& [key, size] : {std::pair{"sticky_font_small", FontSize::small}, std::pair{"sticky_font_normal", FontSize::normal},
                                    std::pair{"sticky_font_large", FontSize::large}}) {
        QAction* item = menu_->addAction(text(key));
        item->setCheckable(true);
        // updateContextMenuCheckmarks tells the groups apart by the type of this value, so it has
        // to stay a FontSize and not become a plain int.
        item->setData(QVariant::fromValue(size));
        connect(item, &QAction::triggered, this, [this, item] { setFontSize(item->data()); });
    }
    menu_->addSeparator();

    heading(menu_, text("menu.list.style"));
    for (const auto& [key, style] : {std::pair{"list_none", ListStyle::none}, std::pair{"list_bullet", ListStyle::bullet},
                                     std::pair{"list_numbered", ListStyle::numbered}}) {
        QAction* item = menu_->addAction(text(key));
        item->setCheckable(true);
        item->setData(QVariant::fromValue(style));
        // Choosing the style already in use makes Qt uncheck the item; setListStyle ends with a
        // refresh that checks it again.
        connect(item, &QAction::triggered, this, [this, item] { setListStyle(item->data()); });
    }
    menu_->addSeparator();

    heading(menu_, text("menu.sticky.color"));
    for (const PaletteColor& color : StickyNotePalette::menu()) {
        QAction* item = menu_->addAction(SymbolIcons::colorSwatch(color.hex()), color.displayName());
        item->setCheckable(true);
        // The refresh takes text for a colour only if it starts with '#'.
        item->setData(color.hex());
        connect(item, &QAction::triggered, this, [this, item] { selectColor(item->data()); });
    }
    menu_->addSeparator();

    addMenuItem(text("menu.lock.display"), lock, [this] { toggleLockToDisplay(); });
    QAction* hideItem = menu_->addAction(text("menu_hide_note"));
    connect(hideItem, &QAction::triggered, this, &StickyNoteWindow::hideNote);
    QAction* closeItem = menu_->addAction(text("menu.close.note"));
    connect(closeItem, &QAction::triggered, this, &StickyNoteWindow::closeNote);

    connect(menu_, &QMenu::aboutToShow, this, &StickyNoteWindow::menuNeedsUpdate);
    // The text edit and the sheet around it are separate widgets, so each is given its own way to
    // the same menu.
    textView_->noteMenu = menu_;
    stickyView_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is in the sheet's coordinates, while popup() wants screen
    // coordinates.
    connect(stickyView_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(stickyView_->mapToGlobal(at)); });
    updateContextMenuCheckmarks();
}

// The type of an item's data decides which field it is compared with, so the current choice in a
// group gets the mark and the others lose it. A note colour that is not in the palette leaves all
// swatches unchecked.
void StickyNoteWindow::updateContextMenuCheckmarks()
{
    if (!menu_)
        return;
    // Both sides are compared in upper case, so "#ffcc00" and "#FFCC00" count as the same colour.
    const QString current = ColorHex::hexString(noteColor_).toUpper();
    for (QAction* item : menu_->actions()) {
        const QVariant value = item->data();
        if (value.metaType() == QMetaType::fromType<FontSize>())
            item->setChecked(value.value<FontSize>() == fontSize_);
        else if (value.metaType() == QMetaType::fromType<ListStyle>())
            item->setChecked(value.value<ListStyle>() == listStyle_);
        else if (value.metaType() == QMetaType::fromType<QString>() && value.toString().startsWith(QLatin1Char('#')))
            item->setChecked(value.toString().toUpper() == current);
        // The lock item has a tag and no data, so it is handled apart from the chain above. A
        // property that was never set reads as 0, which no Tag uses.
        if (item->property(tagProperty).toInt() == lock)
            item->setChecked(isLockedToDisplay_);
    }
}

void StickyNoteWindow::menuNeedsUpdate()
{
    Logger::shared().debug(QStringLiteral("[StickyNote] menuNeedsUpdate - refreshing checkmarks"));
    // Bold, underline and strikethrough get their marks in this pass; updateContextMenuCheckmarks
    // does not cover them.
    for (QAction* item : menu_->actions())
        validateMenuItem(item);
    updateContextMenuCheckmarks();
    for (QAction* item : menu_->actions()) {
        auto* widgetItem = qobject_cast<QWidgetAction*>(item);
        if (auto* palette = widgetItem ? dynamic_cast<ColorPaletteView*>(widgetItem->defaultWidget()) : nullptr) {
            palette->setSelectedColorHex(ColorHex::hexString(noteColor_));
            palette->update();
            break;
        }
    }
}

// Looks up the state that belongs to the item's tag. An item without a tag reads as 0, falls to
// the default and is returned untouched.
bool StickyNoteWindow::validateMenuItem(QAction* item)
{
    bool on = false;
    switch (item->property(tagProperty).toInt()) {
    case bold: on = checkFormatTrait(bold); break;
    case italic: on = checkFormatTrait(italic); break;
    case underline: on = checkFormatAttribute(underline); break;
    case strikethrough: on = checkFormatAttribute(strikethrough); break;
    case listNone: on = listStyle_ == ListStyle::none; break;
    case listBullet: on = listStyle_ == ListStyle::bullet; break;
    case listNumbered: on = listStyle_ == ListStyle::numbered; break;
    case lock: on = isLockedToDisplay_; break;
    default: return false;
    }
    item->setCheckable(true);
    item->setChecked(on);
    item->setEnabled(true);
    return true;
}
