#pragma once

#include "Annotation/FontSize.h"
#include "Annotation/ListStyle.h"
#include "Platform/GlobalGeometry.h"

#include <QColor>
#include <QPointer>
#include <QUuid>
#include <QVariant>
#include <QWidget>

#include <optional>

class Desktop;
class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QVariantAnimation;
class StickyNoteTextEdit;
class StickyNoteView;
class QTextEdit;

// One sticky note: a frameless panel that floats above ordinary windows and
// holds formatted text on a coloured sheet with a folded corner. It moves by
// dragging the sheet and resizes from its edges (both handed to the window
// manager), shows a close button while the pointer is over it, and gives its
// text out as RTF and takes it back.
//
// Implementation by concern:
//   StickyNoteWindow.cpp              construction, layout, pointer, colour, lock, hide/close, RTF
//   StickyNoteWindow+Menu.cpp         the note menu, its check marks and validation
//   StickyNoteWindow+Formatting.cpp   bold, italic, underline, strikethrough, sizes
//   StickyNoteWindow+Lists.cpp        list styles and list continuation
class StickyNoteWindow : public QWidget {
    Q_OBJECT
public:
    // A new, not yet shown note whose 220 × 220 frame has its lower-left
    // corner at `point` (global points, y up).
    explicit StickyNoteWindow(GlobalPoint point, Desktop* desktop = nullptr);
    ~StickyNoteWindow() override;

    const QUuid id = QUuid::createUuid();
    static constexpr double defaultSide = 220;
    static constexpr double minimumSide = 120;

    // --- Text and RTF
    QTextEdit* textView() const;
    QString plainText() const;
    std::optional<QByteArray> rtfData() const;
    // Replaces the whole text; false (text unchanged) when the data is not
    // readable RTF.
    bool restoreText(const QByteArray& rtf);

    // --- State
    ListStyle listStyle() const { return listStyle_; }
    FontSize fontSize() const { return fontSize_; }
    QColor noteColor() const { return noteColor_; }
    void setNoteColor(const QColor& color);
    bool isLockedToDisplay() const { return isLockedToDisplay_; }
    void setLockedToDisplay(bool locked);
    GlobalRect frame() const;
    void setFrame(const GlobalRect& frame);

    // --- Commands (menu items carry their value: a colour as "#RRGGBB" text,
    // a FontSize or a ListStyle; anything else is ignored)
    void selectColor(const QVariant& representedObject);
    void setFontSize(const QVariant& representedObject);
    void setListStyle(const QVariant& representedObject);
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void toggleStrikethrough();
    void toggleLockToDisplay();
    void hideNote();
    void closeNote();
    // Return: true when the list style inserted its own line start.
    bool insertNewline();

    // --- Menu (StickyNoteWindow+Menu.cpp)
    QMenu* noteMenu() const { return menu_; }
    void menuNeedsUpdate();
    // Sets the check mark of a note item (bold, italic, underline,
    // strikethrough, the list styles, lock) from the note's state; false for
    // items it does not know.
    bool validateMenuItem(QAction* item);
    static constexpr const char* tagProperty = "stickyNoteTag";
    enum Tag { bold = 1, italic = 2, underline = 3, strikethrough = 4, listNone = 10, listBullet = 11, listNumbered = 12, lock = 100 };

    QToolButton* closeButton() const { return closeButton_; }
    StickyNoteView* stickyView() const { return stickyView_; }

    // --- Not saved (a strip along the foot of the sheet; it never takes the
    // keyboard, so typing goes on into the note while it shows)
    // Shows the strip with `reason`, or hides it when `reason` is empty.
    void showNotSaved(const QString& reason);
    QWidget* notSavedStrip() const { return notSavedStrip_; }

signals:
    // Sent while the window closes, before it is gone.
    void willClose(StickyNoteWindow* note);
    // The text, colour or frame changed.
    void contentChanged();
    // Try Again on the not-saved strip.
    void tryAgainRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void setupUI();
    void setupCloseButton();
    void setupNotSavedStrip();
    void layOutSheet();
    void setupContextMenu();
    void updateContextMenuCheckmarks();
    void fadeCloseButton(bool in);
    Qt::Edges edgesAt(QPoint position) const;
    void applyFontSize(double points);
    int applyListStyle(int insertionPoint);
    bool checkFormatTrait(Tag trait) const;
    bool checkFormatAttribute(Tag attribute) const;
    QAction* addMenuItem(const QString& title, Tag tag, std::function<void()> action);

    Desktop& desktop_;
    StickyNoteView* stickyView_ = nullptr;
    StickyNoteTextEdit* textView_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QWidget* notSavedStrip_ = nullptr;
    QLabel* notSavedLabel_ = nullptr;
    QString notSavedText_;  // the whole sentence, reason included
    QVariantAnimation* closeButtonFade_ = nullptr;
    QMenu* menu_ = nullptr;
    ListStyle listStyle_ = ListStyle::none;
    FontSize fontSize_ = FontSize::small;
    bool isLockedToDisplay_ = false;
    QColor noteColor_;

    // A drag the window manager could not take: the window follows it itself.
    struct ManualDrag {
        Qt::Edges edges;
        QPointF pressGlobal;
        QRect startGeometry;
    };
    std::optional<ManualDrag> manualDrag_;
};
