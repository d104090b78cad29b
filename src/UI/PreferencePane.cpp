#include "UI/PreferencePane.h"

#include "Core/AppNotifications.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>
#include <QVariant>

namespace {
const char* const keyProperty = "preferenceKey";
}  // namespace

PreferencePane::PreferencePane(QSize paneSize, QWidget* parent)
    : QWidget(parent)
    , paneSize_(paneSize)
{
    connect(&AppNotifications::shared(), &AppNotifications::languageChanged, this, [this] { updateLocalizedStrings(); });
}

QSize PreferencePane::sizeHint() const
{
    const QSize content = layout() ? layout()->totalSizeHint() : QWidget::sizeHint();
    return content.expandedTo(paneSize_);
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
