#include "UI/PreferencePane.h"

#include "Core/AppNotifications.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>
#include <QVariant>

namespace {
const char* const keyProperty = "preferenceKey";

// A box layout keeps its measure until it is told it changed; a spacing
// changed in a grid inside it leaves the box's old measure in place.
void invalidateAll(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            invalidateAll(inner);
    layout->invalidate();
}
}  // namespace

PreferencePane::PreferencePane(QSize paneSize, QWidget* parent)
    : QWidget(parent)
    , paneSize_(paneSize)
{
    connect(&AppNotifications::shared(), &AppNotifications::languageChanged, this, [this] {
        updateLocalizedStrings();
        fitSpacingToRoom();
    });
}

QSize PreferencePane::sizeHint() const
{
    const QSize content = layout() ? layout()->totalSizeHint() : QWidget::sizeHint();
    // Where the screen has no room for the pane's own size, it is as large as
    // its controls: a pane cut down to the room would show an empty band.
    QSize least = paneSize_;
    if (least.width() > room_.width())
        least.setWidth(0);
    if (least.height() > room_.height())
        least.setHeight(0);
    return content.expandedTo(least);
}

void PreferencePane::setRoom(QSize room)
{
    room_ = room;
    fitSpacingToRoom();
}

// Half the usual space between rows and around them is what a low screen (a
// 1366x768 screen at 2x) needs for the tallest pane in the tallest script.
void PreferencePane::fitSpacingToRoom()
{
    auto* grid = qobject_cast<QGridLayout*>(grid_);
    if (!page_ || !grid)
        return;
    page_->setContentsMargins(margins_);
    grid->setVerticalSpacing(gridSpacing_);
    invalidateAll(page_);
    ensurePolished();
    if (page_->totalSizeHint().height() > room_.height()) {
        page_->setContentsMargins(margins_.left() / 2, margins_.top() / 2, margins_.right() / 2, margins_.bottom() / 2);
        grid->setVerticalSpacing(gridSpacing_ / 2);
        invalidateAll(page_);
    }
    updateGeometry();  // the window lays itself out anew with the pane's new size
}

QString PreferencePane::preferenceKey(const QWidget* control)
{
    return control ? control->property(keyProperty).toString() : QString();
}

QString PreferencePane::text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

QString PreferencePane::labelText(const char* key)
{
    const QString label = text(key);
    if (label.endsWith(QLatin1Char(':')) || label.endsWith(QChar(0xFF1A)))
        return label;
    return text("label_colon_format").arg(label);
}

QString PreferencePane::textOr(const char* key, const QString& fallback)
{
    const QString found = text(key);
    return found == QLatin1String(key) ? fallback : found;
}

QLabel* PreferencePane::createLabel(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QCheckBox* PreferencePane::createCheckbox(const QString& title, const QString& key)
{
    auto* checkbox = new QCheckBox(title, this);
    checkbox->setProperty(keyProperty, key);
    checkbox->setObjectName(key);
    checkbox->setChecked(AppSettings::shared().boolForRawKey(key));
    // clicked, not toggled: only the user's own change is written.
    connect(checkbox, &QCheckBox::clicked, checkbox, [checkbox] { checkboxToggled(checkbox); });
    return checkbox;
}

void PreferencePane::checkboxToggled(QCheckBox* sender)
{
    const QString key = preferenceKey(sender);
    if (key.isEmpty())
        return;
    AppSettings::shared().setForRawKey(sender->isChecked(), key);
}

void PreferencePane::replaceItems(QComboBox* popup, const QStringList& items)
{
    const int selected = popup->currentIndex();
    const QSignalBlocker quiet(popup);
    popup->clear();
    popup->addItems(items);
    popup->setCurrentIndex(selected >= 0 && selected < popup->count() ? selected : 0);
}

void PreferencePane::layOutCentred(QLayout* grid, const QMargins& margins)
{
    auto* centred = new QHBoxLayout();
    centred->addStretch();
    centred->addLayout(grid);
    centred->addStretch();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(margins);
    page->addLayout(centred);
    page->addStretch();
    page_ = page;
    grid_ = grid;
    margins_ = margins;
    if (auto* table = qobject_cast<QGridLayout*>(grid))
        gridSpacing_ = table->verticalSpacing();
}

void PreferencePane::chainTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}
