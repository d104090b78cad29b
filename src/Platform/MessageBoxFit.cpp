#include "Platform/MessageBoxFit.h"

#include "Platform/ScreenRoom.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// The limits a message box sets its width by on `screen`: it wraps its text
// beyond the soft one and never grows past the hard one.
struct WidthLimits {
    int soft;
    int hard;
};

WidthLimits limitsOn(const QScreen* screen)
{
    const int width = screen ? screen->availableGeometry().width() : 1024;
    return {std::min(width / 2, 500), width <= 1024 ? width : std::min(width - 480, 1000)};
}

}  // namespace

MessageBoxFit::MessageBoxFit(QMessageBox* box) : QObject(box), box_(box)
{
    label_ = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!label_ || !grid)
        return;
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(grid->indexOf(label_), &row, &column, &rows, &columns);

    text_ = new QLabel;
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_ = new QScrollArea(box);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(text_);
    scroll_->viewport()->setAutoFillBackground(false);
    text_->setAutoFillBackground(false);
    scroll_->hide();
    // The same cell as the box's own text: one of the two shows.
    grid->addWidget(scroll_, row, column, rows, columns);
    box->installEventFilter(this);
}

bool MessageBoxFit::eventFilter(QObject* watched, QEvent* event)
{
    // Before the box's own show handling, which sizes it by what its layout
    // holds then.
    if (watched == box_ && event->type() == QEvent::Show && scroll_)
        fit();
    return false;
}

void MessageBoxFit::fit()
{
    scroll_->hide();
    label_->show();
    const QSize room = ScreenRoom::available();
    const QSize natural = naturalSize();
    if (natural.width() <= room.width() && natural.height() <= room.height())
        return;
    showCompact(room);
}

// The size the box gives itself when shown, by its own rule.
QSize MessageBoxFit::naturalSize() const
{
    QLayout* layout = box_->layout();
    const WidthLimits limits = limitsOn(box_->screen());
    label_->setWordWrap(false);
    layout->activate();
    int width = layout->totalMinimumSize().width();
    if (width > limits.soft) {
        label_->setWordWrap(true);
        layout->activate();
        width = std::min(std::max(limits.soft, layout->totalMinimumSize().width()), limits.hard);
    }
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalMinimumSize().height();
    return {width, height};
}

void MessageBoxFit::showCompact(QSize room)
{
    text_->setTextFormat(label_->textFormat());
    text_->setTextInteractionFlags(label_->textInteractionFlags());
    text_->setOpenExternalLinks(label_->openExternalLinks());
    text_->setText(label_->text());
    text_->ensurePolished();
    label_->hide();
    scroll_->show();

    // As wide as reads well and the screen allows: the wider the lines, the
    // fewer of them.
    QLayout* layout = box_->layout();
    const int width = std::min({room.width(), limitsOn(box_->screen()).hard, readableWidth});
    // What the icon, the margins and the spacing take beside the text.
    scroll_->setFixedSize(width, 0);
    layout->activate();
    const int column = std::max(1, 2 * width - layout->totalMinimumSize().width());
    scroll_->setFixedSize(column, 0);
    layout->activate();
    const int around = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalMinimumSize().height();

    // Whole where the room allows, else as tall as it allows, scrolling.
    const int free = room.height() - around;
    const bool whole = text_->heightForWidth(column) <= free;
    const int height = whole ? text_->heightForWidth(column) : free;
    scroll_->setVerticalScrollBarPolicy(whole ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    scroll_->setFixedSize(column, std::max(height, 3 * text_->fontMetrics().lineSpacing()));
}
