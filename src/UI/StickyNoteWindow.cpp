/*
 * Builds the note's window and runs its layout, pointer handling, colour, lock and text exchange.
 * The constructor sets the frame, builds the sheet with its text edit, then the close button and
 * the not-saved strip, and creates the native window last. layOutSheet divides the sheet between
 * text and strip, and both a resize and a change of the strip go through it. A left press is
 * offered to the window manager first and followed by hand only if it is not taken. Changes of
 * text, colour, size and position are all reported through contentChanged.
 */
#include "UI/StickyNoteWindow.h"

#include "Annotation/NoteListFormatter.h"
#include "Annotation/RtfReader.h"
#include "Annotation/RtfWriter.h"
#include "Core/AppNotifications.h"
#include "Core/ColorHex.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/StickyNotePalette.h"
#include "Platform/Desktop.h"
#include "Platform/WindowManagerGesture.h"
#include "Platform/WorkspacePresence.h"
#include "UI/NoteLineDirections.h"
#include "UI/StickyNoteTextEdit.h"
#include "UI/StickyNoteView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

namespace {

constexpr int resizeBand = 6;  // pixels of the edge that resize instead of move
constexpr int fadeMilliseconds = 150;

}  // namespace

StickyNoteWindow::StickyNoteWindow(GlobalPoint point, Desktop* desktop)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      desktop_(desktop ? *desktop : Desktop::shared()),
      noteColor_(ColorHex::fromHex(StickyNotePalette::defaultHex))
{
    setAttribute(Qt::WA_DeleteOnClose, false);  // the manager lets go of it
    setObjectName(QStringLiteral("StickyNoteWindow"));
    // Window lists and taskbars name the note in the user's language.
    auto retitle = [this] { setWindowTitle(LanguageManager::shared().string(QStringLiteral("title_sticky_note"))); };
    retitle();
    connect(&AppNotifications::shared(), &AppNotifications::languageChanged, this, retitle);
    setMinimumSize(int(minimumSide), int(minimumSide));
    setMouseTracking(true);
    // The size is set before setupUI, which lays out the sheet from rect().
    setFrame(GlobalRect(point, GlobalSize{defaultSide, defaultSide}));
    setupUI();
    setupCloseButton();
    setupNotSavedStrip();

    // Notes follow the user to every workspace until locked to one.
    create();
    // create() has made the native window ahead of the first show. Without it windowHandle() would
    // be null here and the workspace setting would be skipped.
    if (QWindow* handle = windowHandle())
        WorkspacePresence::shared().setOnAllWorkspaces(handle, true);
}

StickyNoteWindow::~StickyNoteWindow()
{
    Logger::shared().info(QStringLiteral("[StickyNote] Deinitialized"));
}

// --- Layout ------------------------------------------------------------------------

void StickyNoteWindow::setupUI()
{
    stickyView_ = new StickyNoteView(this);
    stickyView_->setGeometry(rect());
    // The sheet covers the whole note, so it needs tracking of its own: without it Qt sends no
    // moves while no button is down, and the cursor could not change over the edges.
    stickyView_->setMouseTracking(true);
    stickyView_->setAttribute(Qt::WA_TransparentForMouseEvents, false);

    textView_ = new StickyNoteTextEdit(stickyView_);
    textView_->setFrameShape(QFrame::NoFrame);
    // The viewport must not fill itself, or it would hide the sheet's colour behind the text.
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: black; }"));
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textView_->setAcceptRichText(true);
    textView_->setLineWrapMode(QTextEdit::WidgetWidth);
    textView_->setUndoRedoEnabled(true);
    // Tab types a tab character instead of moving the focus.
    textView_->setTabChangesFocus(false);

    QFont font = QApplication::font();
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    QTextDocument* document = textView_->document();
    document->setDefaultFont(font);
    document->setDocumentMargin(10);

    QTextCursor cursor(document);
    cursor.setBlockFormat(NoteListFormatter::paragraphFormat());
    QTextCharFormat typing;
    typing.setForeground(QColor(Qt::black));
    typing.setProperty(QTextFormat::FontPixelSize, 16);
    textView_->setCurrentCharFormat(typing);
    // Setting the paragraph format counts as an undoable edit. Clearing the stacks keeps the
    // user's first Undo from taking it back.
    document->clearUndoRedoStacks();

    textView_->insertNewline = [this] { return insertNewline(); };
    connect(document, &QTextDocument::contentsChanged, this, &StickyNoteWindow::contentChanged);
    new NoteLineDirections(document);
    setupContextMenu();
    // Qt holds back the resize event of a hidden widget until it is shown, so the first layout and
    // mask are made by hand.
    resizeEvent(nullptr);
}

void StickyNoteWindow::setupCloseButton()
{
    closeButton_ = new QToolButton(stickyView_);
    closeButton_->setObjectName(QStringLiteral("StickyNoteCloseButton"));
    closeButton_->setIcon(QIcon(QStringLiteral(":/icons/note-close.svg")));
    closeButton_->setIconSize(QSize(20, 20));
    closeButton_->setAutoRaise(true);
    closeButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    const QString close = LanguageManager::shared().string(QStringLiteral("menu.close.note"));
    closeButton_->setToolTip(close);
    closeButton_->setAccessibleName(close);
    closeButton_->setCursor(Qt::ArrowCursor);
    closeButton_->setGeometry(5, 5, 20, 20);  // stays in the top-left corner
    // The button owns this effect, and the lambdas below and fadeCloseButton rely on it. Setting
    // another effect on the button would make Qt delete this one and leave the lambdas with a
    // dangling pointer.
    auto* opacity = new QGraphicsOpacityEffect(closeButton_);
    opacity->setOpacity(0);
    closeButton_->setGraphicsEffect(opacity);
    closeButton_->hide();
    connect(closeButton_, &QToolButton::clicked, this, &StickyNoteWindow::closeNote);

    closeButtonFade_ = new QVariantAnimation(this);
    closeButtonFade_->setDuration(fadeMilliseconds);
    connect(closeButtonFade_, &QVariantAnimation::valueChanged, this, [opacity](const QVariant& value) {
        opacity->setOpacity(value.toDouble());
    });
    // At opacity 0 the button would still take clicks, so it is hidden once a fade-out has run to
    // its end. After a fade-in the opacity is 1 and it stays. Stopping a fade early does not send
    // finished.
    connect(closeButtonFade_, &QVariantAnimation::finished, this, [this, opacity] {
        if (opacity->opacity() <= 0.0)
            closeButton_->hide();
    });
}

// A failed save once opened a modal alert while the user typed: the next
// keys went to it (a space pressed its button) and never reached the note.
// The strip tells the same in the note itself and takes no focus.
void StickyNoteWindow::setupNotSavedStrip()
{
    LanguageManager& texts = LanguageManager::shared();
    notSavedStrip_ = new QWidget(stickyView_);
    notSavedStrip_->setObjectName(QStringLiteral("StickyNoteNotSavedStrip"));
    notSavedStrip_->setAttribute(Qt::WA_StyledBackground, true);
    notSavedStrip_->setFocusPolicy(Qt::NoFocus);
    notSavedStrip_->setStyleSheet(QStringLiteral(
        "#StickyNoteNotSavedStrip { background: #8E1C1C; border-radius: 4px; }"
        "QLabel { color: white; background: transparent; }"
        "QToolButton { color: white; background: #6B1111; border: 1px solid white; border-radius: 3px; padding: 1px 6px; }"
        "QToolButton:hover { background: #A83232; }"));
    auto* column = new QVBoxLayout(notSavedStrip_);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(3);
    notSavedLabel_ = new QLabel(notSavedStrip_);
    notSavedLabel_->setObjectName(QStringLiteral("StickyNoteNotSavedText"));
    notSavedLabel_->setWordWrap(true);
    // The reason is text from elsewhere; shown as plain text, a "<" in it appears as it is and is
    // not read as markup.
    notSavedLabel_->setTextFormat(Qt::PlainText);
    QFont font = notSavedLabel_->font();
    font.setPixelSize(12);
    notSavedLabel_->setFont(font);
    column->addWidget(notSavedLabel_);
    auto* tryAgain = new QToolButton(notSavedStrip_);
    tryAgain->setObjectName(QStringLiteral("StickyNoteTryAgainButton"));
    tryAgain->setText(texts.string(QStringLiteral("btn_try_again")));
    tryAgain->setFont(font);
    // The strip's focus policy does not pass to its children. With a tool button's default policy,
    // Tab could still bring the keyboard here.
    tryAgain->setFocusPolicy(Qt::NoFocus);
    tryAgain->setCursor(Qt::ArrowCursor);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(tryAgain);
    column->addLayout(row);
    // The click is only passed on. The strip stays until showNotSaved is called with an empty
    // reason.
    connect(tryAgain, &QToolButton::clicked, this, &StickyNoteWindow::tryAgainRequested);
    notSavedStrip_->hide();
}

void StickyNoteWindow::showNotSaved(const QString& reason)
{
    if (!notSavedStrip_)
        return;
    if (reason.isEmpty()) {
        // isHidden() asks about the strip's own state. isVisible() would also be false while the
        // whole note is hidden, and a strip that is still due would be taken for gone.
        if (notSavedStrip_->isHidden())
            return;
        notSavedText_.clear();
        notSavedStrip_->hide();
    } else {
        const QString text = LanguageManager::shared().string(QStringLiteral("note_not_saved_strip")).arg(reason);
        // The same failure reported again changes nothing, so layout and scroll position are left
        // alone.
        if (!notSavedStrip_->isHidden() && notSavedText_ == text)
            return;
        notSavedText_ = text;
        notSavedStrip_->setToolTip(text);
        notSavedStrip_->setAccessibleName(text);
        notSavedStrip_->show();
    }
    // Runs after show() or hide() and after the text is stored, because layOutSheet reads both.
    layOutSheet();
    textView_->ensureCursorVisible();  // the line being typed stays in sight above the strip
}

// A fade starts from the present opacity, so one that is reversed half-way, say at 0.4, goes on
// from 0.4 without a jump. For a fade-in the button is shown first, since an earlier fade-out may
// have hidden it.
void StickyNoteWindow::fadeCloseButton(bool in)
{
    auto* opacity = static_cast<QGraphicsOpacityEffect*>(closeButton_->graphicsEffect());
    closeButtonFade_->stop();
    closeButtonFade_->setStartValue(opacity->opacity());
    closeButtonFade_->setEndValue(in ? 1.0 : 0.0);
    if (in) {
        closeButton_->show();
        closeButton_->raise();
    }
    closeButtonFade_->start();
}

// The event is not read, which lets setupUI call this with nullptr.
void StickyNoteWindow::resizeEvent(QResizeEvent*)
{
    // The window gets its size before the sheet exists.
    if (!stickyView_)
        return;
    layOutSheet();
    // The cut corner is cut out of the window itself, so nothing of ours
    // covers what lies behind it, with or without a compositor.
    setMask(QRegion(StickyNoteView::sheetPolygon(size()).toPolygon()));
    emit contentChanged();
}

// Without the strip, a 220 × 220 note gives the text 204 × 204 pixels: 8 + 8 are taken from the
// width and 13 + 3 from the height. With the strip, the text's bottom edge moves up.
void StickyNoteWindow::layOutSheet()
{
    stickyView_->setGeometry(rect());
    // 8 points at the sides, 13 at the top and 3 at the bottom.
    QRect text = rect().adjusted(8, 13, -8, -3);
    if (notSavedStrip_ && !notSavedStrip_->isHidden()) {
        // Above the folded corner; the text ends where the strip begins, so
        // the line being typed never goes under it. A note too small for the
        // whole sentence says only that it is not saved (the reason stays in
        // the strip's tooltip), and the strip never takes more than half.
        const int width = this->width() - 12;
        const int most = this->height() / 2;
        // Measuring also sets the label, so the words measured last are the ones shown. The height
        // depends on the width because the label wraps; if the layout gives no such height, the
        // size hint is used.
        const auto heightFor = [&](const QString& words) {
            notSavedLabel_->setText(words);
            const int height = notSavedStrip_->heightForWidth(width);
            return height > 0 ? height : notSavedStrip_->sizeHint().height();
        };
        int height = heightFor(notSavedText_);
        // In a note 220 high the strip may take 110. If the full sentence needs more, the short
        // one replaces it, and the limit below still holds if that is too tall as well.
        if (height > most)
            height = heightFor(LanguageManager::shared().string(QStringLiteral("note_not_saved_short")));
        height = std::min(height, most);
        // The strip's lower edge lies foldSize + 2 pixels above the foot of the note.
        const int top = this->height() - int(StickyNoteView::foldSize) - 2 - height;
        notSavedStrip_->setGeometry(6, top, width, height);
        notSavedStrip_->raise();
        // QRect's bottom is its last row, so one row stays free between the text and the strip.
        text.setBottom(top - 2);
    }
    textView_->setGeometry(text);
    // The strip may just have been raised, so the close button is put back on top. During setupUI
    // the button does not exist yet.
    if (closeButton_)
        closeButton_->raise();
}

void StickyNoteWindow::moveEvent(QMoveEvent*)
{
    emit contentChanged();
}

// --- Frame and pointer ---------------------------------------------------------

GlobalRect StickyNoteWindow::frame() const
{
    return desktop_.frame(this);
}

void StickyNoteWindow::setFrame(const GlobalRect& frame)
{
    desktop_.setFrame(this, frame);
}

void StickyNoteWindow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    fadeCloseButton(true);
}

void StickyNoteWindow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    fadeCloseButton(false);
}

// In a note 220 wide, x from 0 to 5 is the left edge and from 214 to 219 the right one. Near a
// corner two edges are set together; away from the border the result is empty, which
// mousePressEvent takes as a move.
Qt::Edges StickyNoteWindow::edgesAt(QPoint p) const
{
    Qt::Edges edges;
    if (p.x() < resizeBand)
        edges |= Qt::LeftEdge;
    if (p.x() >= width() - resizeBand)
        edges |= Qt::RightEdge;
    if (p.y() < resizeBand)
        edges |= Qt::TopEdge;
    if (p.y() >= height() - resizeBand)
        edges |= Qt::BottomEdge;
    return edges;
}

void StickyNoteWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    const bool handed = edges ? WindowManagerGesture::startResize(windowHandle(), edges)
                              : WindowManagerGesture::startMove(windowHandle());
    // Kept only when the window manager did not take the drag; its presence is what makes
    // mouseMoveEvent move or resize the note. The geometry is the one at the press.
    if (!handed)
        manualDrag_ = ManualDrag{edges, event->globalPosition(), geometry()};
    event->accept();
}

void StickyNoteWindow::mouseMoveEvent(QMouseEvent* event)
{
    // With no drag by hand under way, a move only picks the cursor that fits the edge below the
    // pointer.
    if (!manualDrag_) {
        const Qt::Edges edges = edgesAt(event->position().toPoint());
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        // Left with top, or right with bottom, gives the diagonal "\"; the two mixed corners give
        // "/".
        if (horizontal && vertical)
            setCursor(((edges & Qt::LeftEdge) != 0) == ((edges & Qt::TopEdge) != 0) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        else if (horizontal)
            setCursor(Qt::SizeHorCursor);
        else if (vertical)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    // Measured from the press and applied to the starting geometry, not to the last step, so
    // rounding and the size limit do not add up over many moves.
    const QPointF delta = event->globalPosition() - manualDrag_->pressGlobal;
    QRectF g = manualDrag_->startGeometry;
    const Qt::Edges edges = manualDrag_->edges;
    if (!edges) {
        g.translate(delta);
    } else {
        // The limit stops the dragged edge and leaves the opposite one in place. With left 100 and
        // right 320, a drag of 150 to the right gives min(250, 200) = 200, so the width stops at
        // 120.
        if (edges & Qt::LeftEdge)
            g.setLeft(std::min(g.left() + delta.x(), g.right() - minimumSide));
        if (edges & Qt::RightEdge)
            g.setRight(std::max(g.right() + delta.x(), g.left() + minimumSide));
        if (edges & Qt::TopEdge)
            g.setTop(std::min(g.top() + delta.y(), g.bottom() - minimumSide));
        if (edges & Qt::BottomEdge)
            g.setBottom(std::max(g.bottom() + delta.y(), g.top() + minimumSide));
    }
    // The rectangle is in Qt's coordinates, with y down, while the frame counts y up, hence the
    // conversion.
    setFrame(desktop_.fromQt(g));
}

void StickyNoteWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // Tracking is on, so a drag left in place would go on following the pointer with no button
    // down.
    manualDrag_.reset();
    QWidget::mouseReleaseEvent(event);
}

// --- Colour, lock, hide and close ---------------------------------------------

void StickyNoteWindow::setNoteColor(const QColor& color)
{
    noteColor_ = color;
    Logger::shared().info(QStringLiteral("[StickyNote] Color changed to: ") + ColorHex::hexString(color));
    // The sheet has a colour field of its own, which has to be set along with noteColor_ and then
    // repainted.
    stickyView_->backgroundColor = color;
    stickyView_->update();
    emit contentChanged();
}

void StickyNoteWindow::selectColor(const QVariant& representedObject)
{
    // The exact type is required: a number, which QVariant could turn into text, is refused.
    if (representedObject.metaType() != QMetaType::fromType<QString>()) {
        Logger::shared().error(QStringLiteral("[StickyNote] selectColor: No hex in representedObject"));
        return;
    }
    const QString hex = representedObject.toString();
    Logger::shared().debug(QStringLiteral("[StickyNote] selectColor called with: ") + hex);
    setNoteColor(ColorHex::fromHex(hex));
    // Qt has already flipped the clicked swatch's own mark; this sets it right and clears the
    // previous one.
    updateContextMenuCheckmarks();
}

void StickyNoteWindow::setLockedToDisplay(bool locked)
{
    // The flag is kept even if there is no native window to apply it to. Locked means the opposite
    // of being on all workspaces.
    isLockedToDisplay_ = locked;
    if (QWindow* handle = windowHandle())
        WorkspacePresence::shared().setOnAllWorkspaces(handle, !locked);
}

void StickyNoteWindow::toggleLockToDisplay()
{
    setLockedToDisplay(!isLockedToDisplay());
    updateContextMenuCheckmarks();
}

// Hiding does not go through closeEvent, so willClose is not sent.
void StickyNoteWindow::hideNote()
{
    Logger::shared().info(QStringLiteral("[StickyNote] Hide requested"));
    hide();
}

void StickyNoteWindow::closeNote()
{
    Logger::shared().info(QStringLiteral("[StickyNote] Close requested"));
    close();
}

// willClose goes out while the note is still whole, so a receiver can read its text and frame.
// WA_DeleteOnClose is off, so accepting the event hides the window but does not delete the object.
void StickyNoteWindow::closeEvent(QCloseEvent* event)
{
    emit willClose(this);
    event->accept();
}

// --- Text and RTF ----------------------------------------------------------------

QTextEdit* StickyNoteWindow::textView() const
{
    return textView_;
}

QString StickyNoteWindow::plainText() const
{
    return textView_->toPlainText();
}

std::optional<QByteArray> StickyNoteWindow::rtfData() const
{
    // No value means there was no document to write, which differs from a note with empty text:
    // that still goes through the writer.
    if (!textView_ || !textView_->document())
        return std::nullopt;
    return RtfWriter::write(*textView_->document());
}

bool StickyNoteWindow::restoreText(const QByteArray& rtf)
{
    QString error;
    // On failure the reader's message is logged and the cursor stays where it was.
    if (!RtfReader::read(rtf, *textView_->document(), &error)) {
        Logger::shared().error(QStringLiteral("[StickyNote] Could not read the note's text: ") + error);
        return false;
    }
    // The cursor goes to the end, so typing continues after the restored text.
    QTextCursor end(textView_->document());
    end.movePosition(QTextCursor::End);
    textView_->setTextCursor(end);
    return true;
}
