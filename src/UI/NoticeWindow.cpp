#include "UI/NoticeWindow.h"

#include "Platform/Desktop.h"
#include "UI/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int margin = 12;   // from the screen's edges and between notices
constexpr int padding = 14;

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

    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* text = new QLabel(body, this);
    // Both read from the language's side, whatever their first letters: a
    // title that is only the program's name would otherwise stand at the
    // left above a right-aligned Arabic body.
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    setLayoutDirection(direction);
    const Qt::Alignment side = Qt::AlignAbsolute | Qt::AlignTop | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    for (QLabel* label : {heading, text}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(side);
        label->setFocusPolicy(Qt::NoFocus);
        label->setForegroundRole(QPalette::ToolTipText);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(6);
    layout->addWidget(heading);
    layout->addWidget(text);

    expiry_.setSingleShot(true);
    expiry_.setInterval(lifetimeMilliseconds(body));
    connect(&expiry_, &QTimer::timeout, this, &QWidget::close);
}

NoticeWindow* NoticeWindow::present(const QString& title, const QString& body)
{
    auto* notice = new NoticeWindow(title, body);
    stack().append(notice);
    placeAll();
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

// The newest notice goes below the others, in the top-right corner of the
// screen the user looks at (where the pointer is), inside the area panels
// leave free; the others move up when one goes. Each is as wide as its text
// needs, at least `width`: a word that cannot break (a file name) or a longer
// language widens it leftwards, never past the screen's edge.
void NoticeWindow::placeAll()
{
    QList<QPointer<NoticeWindow>>& notices = stack();
    notices.removeAll(nullptr);
    const Desktop& desktop = Desktop::shared();
    std::optional<DesktopScreen> screen = desktop.screenContaining(desktop.pointerLocation());
    if (!screen)
        return;
    const GlobalRect area = screen->visibleFrame;
    const int room = int(area.width) - 2 * margin;
    double top = area.maxY() - margin;
    for (NoticeWindow* notice : std::as_const(notices)) {
        notice->layout()->activate();
        const int noticeWidth =
            std::max(std::min(std::max(width, notice->minimumSizeHint().width()), room), notice->minimumWidth());
        const int height = std::min(WindowPlacement::heightForWidth(notice, noticeWidth), int(area.height) - 2 * margin);
        notice->placedSize_ = QSize(noticeWidth, height);
        desktop.setFrame(notice, GlobalRect(area.maxX() - margin - noticeWidth, top - height, noticeWidth, height));
        top -= height + margin;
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
