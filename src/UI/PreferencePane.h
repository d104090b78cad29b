#pragma once

#include <QMargins>
#include <QSize>
#include <QString>
#include <QWidget>

#include <initializer_list>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;

// What the four settings panes share: relabelling on every language change,
// a size of their own that grows when a language's texts need more room, and
// the generic controls that carry their preference key and write every change
// at once (no apply or cancel step).
class PreferencePane : public QWidget {
    Q_OBJECT
public:
    // `paneSize` is the pane's own size; texts that need more make it larger.
    explicit PreferencePane(QSize paneSize, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The most the pane may take on its screen (in logical pixels): where its
    // own size is more, it is as large as its controls need, and where they
    // need more at their usual spacing, they stand closer together.
    void setRoom(QSize room);

    // Sets every text from the current language; control states stay.
    virtual void updateLocalizedStrings() = 0;

    // The preference key a generic control carries, or empty.
    static QString preferenceKey(const QWidget* control);

protected:
    static QString text(const char* key);
    // The looked-up text, or `fallback` where no table has the key.
    static QString textOr(const char* key, const QString& fallback);
    // A label's text with its language's colon ("Langue :", "语言："), once.
    static QString labelText(const char* key);

    // Controls made empty are titled by updateLocalizedStrings().
    QLabel* createLabel(const QString& text);
    // A checkbox that shows and writes the Boolean preference `key`.
    QCheckBox* createCheckbox(const QString& title, const QString& key);
    // Writes the sender's state under the key it carries; without a key, nothing.
    static void checkboxToggled(QCheckBox* sender);
    // Rebuilds a pop-up's items, keeping the selected index where it still exists.
    static void replaceItems(QComboBox* popup, const QStringList& items);
    // Makes the pane's page: `grid` centred across, at the top, inside `margins`.
    void layOutCentred(QLayout* grid, const QMargins& margins = QMargins(20, 20, 20, 20));
    // Tab follows reading order, whatever order the controls were made in.
    static void chainTabOrder(std::initializer_list<QWidget*> controls);

private:
    // Usual spacing where the room allows it, tighter where it does not.
    void fitSpacingToRoom();

    QSize paneSize_;
    QSize room_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QLayout* page_ = nullptr;
    QLayout* grid_ = nullptr;
    QMargins margins_;
    int gridSpacing_ = 0;
};
