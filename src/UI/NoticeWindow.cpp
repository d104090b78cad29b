#include "UI/NoticeWindow.h"

#include "Platform/Desktop.h"
#include "UI/WindowPlacement.h"

#include <QApplication>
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
    heading->setWordWrap(true);
    body_ = new QLabel(body, this);
    body_->setWordWrap(true);
    body_->setTextFormat(Qt::PlainText);
    for (QLabel* label : {heading, body_}) {
        label->setFocusPolicy(Qt::NoFocus);
        label->setForegroundRole(QPalette::ToolTipText);
    }
    heading->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(6);
    layout->addWidget(heading);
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
    notice->show();
    notice->raise();
    notice->expiry_.start();
    return notice;
}

QList<NoticeWindow*> NoticeWindow::shown()
{
    QList<NoticeWindow*> notices;
    for (const QPointer<NoticeWindow>& notice : stack())
        if (notice)
            notices << notice;
    return notices;
}

QString NoticeWindow::body() const
{
    return body_->text();
}

int NoticeWindow::lifetimeMilliseconds(const QString& body)
{
    // About a reader's pace, never less than ten seconds nor more than half a minute.
    return std::clamp(10000 + 60 * int(body.size()), 10000, 30000);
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
    const int noticeWidth = std::min(width, int(area.width) - 2 * margin);
    double top = area.maxY() - margin;
    for (NoticeWindow* notice : std::as_const(notices)) {
        const int height = std::min(WindowPlacement::heightForWidth(notice, noticeWidth), int(area.height) - 2 * margin);
        desktop.setFrame(notice, GlobalRect(area.maxX() - margin - noticeWidth, top - height, noticeWidth, height));
        top -= height + margin;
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
