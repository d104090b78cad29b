#include "UI/NoticeWindow.h"

#include "Platform/Desktop.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int margin = 12;   // from the screen's edges and between notices
constexpr int padding = 14;
constexpr int spacing = 6;

QList<QPointer<NoticeWindow>>& stack()
{
    static QList<QPointer<NoticeWindow>> notices;
    return notices;
}

}  // namespace

NoticeWindow::NoticeWindow(const QString& title, const QString& body)
    // A tool window that the window manager neither focuses nor lists; with
    // input refused (WM_HINTS) no window manager hands it the keyboard.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(title);

    // Both read from the language's side, whatever their first letters: a
    // title that is only the program's name would otherwise stand at the
    // left above a right-aligned Arabic body.
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    setLayoutDirection(direction);
    const Qt::Alignment side = Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);

    heading_ = new QLabel(title, this);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    heading_->setWordWrap(true);
    heading_->setTextFormat(Qt::PlainText);
    heading_->setAlignment(side | Qt::AlignTop);
    heading_->setFocusPolicy(Qt::NoFocus);
    heading_->setForegroundRole(QPalette::ToolTipText);

    // A text view rather than a label: a label breaks lines between words
    // only, and a file name longer than the window ran past its edge (an
    // Arabic line lost its first letter at the left).
    body_ = new QTextEdit(this);
    body_->setReadOnly(true);
    body_->setTextInteractionFlags(Qt::NoTextInteraction);
    body_->setFocusPolicy(Qt::NoFocus);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setLineWrapMode(QTextEdit::WidgetWidth);
    body_->viewport()->setAutoFillBackground(false);
    body_->viewport()->setCursor(Qt::ArrowCursor);
    QPalette colours = body_->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, colours.color(QPalette::ToolTipText));
    body_->setPalette(colours);
    QTextDocument* document = body_->document();
    document->setDocumentMargin(0);
    QTextOption option = document->defaultTextOption();
    option.setAlignment(side);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    body_->setPlainText(body);
    body_->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    layout->addWidget(heading_);
    layout->addWidget(body_);

    expiry_.setSingleShot(true);
    expiry_.setInterval(lifetimeMilliseconds(body));
    connect(&expiry_, &QTimer::timeout, this, &QWidget::close);
}

NoticeWindow* NoticeWindow::present(const QString& title, const QString& body)
{
    auto* notice = new NoticeWindow(title, body);
    stack().append(notice);
    placeAll();
    // A text that scrolls can be given the keyboard by a click on it; the
    // window still comes up without it (WA_ShowWithoutActivating).
    if (notice->scrolls_)
        notice->setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    notice->show();
    notice->raise();
    notice->expiry_.start();
    return notice;
}

int NoticeWindow::lifetimeMilliseconds(const QString& body)
{
    // About a reader's pace, never less than ten seconds nor more than half a minute.
    return std::clamp(10000 + 60 * int(body.size()), 10000, 30000);
}

int NoticeWindow::widthWanted() const
{
    // The widest run of letters with no place to break a line in it, by the
    // language's own rules: between words, or between any two Chinese or
    // Japanese characters.
    int widest = 0;
    const auto measure = [&](const QString& text, const QFontMetrics& metrics) {
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        qsizetype start = 0;
        while (breaks.toNextBoundary() >= 0) {
            const qsizetype end = breaks.position();
            widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, end - start).trimmed()));
            start = end;
        }
    };
    measure(heading_->text(), heading_->fontMetrics());
    measure(body_->toPlainText(), body_->fontMetrics());
    // A pixel either side for the rounding of the letters' advances.
    return widest + 2 + 2 * padding;
}

int NoticeWindow::bodyHeight(int textWidth) const
{
    const std::unique_ptr<QTextDocument> document(body_->document()->clone());
    document->setDefaultFont(body_->font());
    document->setTextWidth(textWidth);
    return int(std::ceil(document->size().height()));
}

QSize NoticeWindow::fitInto(QSize room)
{
    ensurePolished();
    // As wide as its widest word asks, where the room allows: a file name
    // then reads whole; where it does not, the name breaks between letters.
    int noticeWidth = std::min(std::max(width, widthWanted()), room.width());
    int textWidth = std::max(1, noticeWidth - 2 * padding);
    int around = 2 * padding + heading_->heightForWidth(textWidth) + spacing;
    int height = bodyHeight(textWidth);
    scrolls_ = around + height > room.height();
    if (scrolls_) {
        // Wider by its scroll bar, so that the words keep their room beside it.
        noticeWidth = std::min(noticeWidth + body_->verticalScrollBar()->sizeHint().width(), room.width());
        textWidth = std::max(1, noticeWidth - 2 * padding);
        around = 2 * padding + heading_->heightForWidth(textWidth) + spacing;
        height = std::max(room.height() - around, 3 * body_->fontMetrics().lineSpacing());
    }
    body_->setVerticalScrollBarPolicy(scrolls_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    body_->setFocusPolicy(scrolls_ ? Qt::ClickFocus : Qt::NoFocus);
    // A text that does not scroll leaves the click to the notice, which goes.
    body_->setAttribute(Qt::WA_TransparentForMouseEvents, !scrolls_);
    body_->setFixedHeight(height);
    return {noticeWidth, around + height};
}

// The newest notice goes below the others, in the top-right corner of the
// screen the user looks at (where the pointer is), inside the area panels
// leave free; the others move up when one goes.
void NoticeWindow::placeAll()
{
    QList<QPointer<NoticeWindow>>& notices = stack();
    notices.removeAll(nullptr);
    const Desktop& desktop = Desktop::shared();
    std::optional<DesktopScreen> screen = desktop.screenContaining(desktop.pointerLocation());
    if (!screen)
        return;
    const GlobalRect area = screen->visibleFrame;
    const QSize room(int(area.width) - 2 * margin, int(area.height) - 2 * margin);
    double top = area.maxY() - margin;
    for (NoticeWindow* notice : std::as_const(notices)) {
        const QSize size = notice->fitInto(room);
        notice->placedSize_ = size;
        desktop.setFrame(notice, GlobalRect(area.maxX() - margin - size.width(), top - size.height(), size.width(), size.height()));
        top -= size.height() + margin;
    }
}

// Whatever made it another size than it was given (its text laid out anew,
// a font that came late) places it and those below it again.
void NoticeWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!placedSize_.isEmpty() && size() != placedSize_) {
        placedSize_ = size();
        QTimer::singleShot(0, qApp, &NoticeWindow::placeAll);
    }
}

void NoticeWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void NoticeWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    stack().removeAll(this);
    QTimer::singleShot(0, qApp, &NoticeWindow::placeAll);  // the others close the gap
}

void NoticeWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    close();
}

// A click on a text that scrolls gives it the keyboard, for its keys.
bool NoticeWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && scrolls_ && watched == body_->viewport()) {
        activateWindow();
        body_->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The text takes the arrows, the page keys, Home and End; Escape is left to the notice.
void NoticeWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NoticeWindow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    waitWhileRead();
}

void NoticeWindow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    waitWhileRead();
}

void NoticeWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        waitWhileRead();
}

// A long text takes its time: it goes only once the reader has left it.
void NoticeWindow::waitWhileRead()
{
    if (!scrolls_)
        return;
    if (underMouse() || isActiveWindow())
        expiry_.stop();
    else if (!expiry_.isActive())
        expiry_.start();
}
