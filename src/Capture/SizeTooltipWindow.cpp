#include "Capture/SizeTooltipWindow.h"

#include <QFontDatabase>
#include <QPainter>

SizeTooltipWindow::SizeTooltipWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput)
    , label_(new QLabel(QStringLiteral("0 × 0"), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Pelloquin selection size"));
    resize(100, 28);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(palette);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(false);
    label_->setGeometry(0, 4, 100, 20);
}

void SizeTooltipWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 204));
}
