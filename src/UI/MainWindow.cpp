#include "UI/MainWindow.h"

#include "Core/LanguageManager.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {
constexpr int kIconSize = 48;
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("PelloquinMainWindow"));
    setWindowTitle(LanguageManager::shared().string(QStringLiteral("app_name")));
    const QIcon icon(QStringLiteral(":/icons/pelloquin.svg"));
    setWindowIcon(icon);

    auto* card = new QWidget(this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* iconLabel = new QLabel(card);
    iconLabel->setPixmap(icon.pixmap(kIconSize, kIconSize));
    iconLabel->setFixedSize(kIconSize, kIconSize);
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = new QLabel(QStringLiteral("Pelloquin"), card);
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    name->setFont(nameFont);
    shortcutLabel_ = new QLabel(card);
    shortcutLabel_->setObjectName(QStringLiteral("shortcutText"));
    // A label aligns a text by the text's own direction: without this the
    // Latin name would sit at the far left of an Arabic window, away from
    // the icon it belongs to.
    const Qt::Alignment leading = Qt::AlignVCenter | Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    name->setAlignment(leading);
    shortcutLabel_->setAlignment(leading);
    texts->addWidget(name);
    texts->addWidget(shortcutLabel_);
    row->addLayout(texts, 1);
    setCentralWidget(card);
}

void MainWindow::installMenuBar(QMenuBar* bar)
{
    // In the window, never handed to a desktop-wide menu service: the window
    // is where the user looks for it.
    bar->setNativeMenuBar(false);
    setMenuBar(bar);  // deletes the earlier bar
    fitToContents();
}

void MainWindow::setShortcutText(const QString& text)
{
    shortcutLabel_->setText(text);
    fitToContents();
}

void MainWindow::fitToContents()
{
    const int barWidth = menuBar() ? menuBar()->sizeHint().width() : 0;
    const QSize body = centralWidget()->sizeHint();
    const int barHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    const QSize size(std::max(barWidth, body.width()), barHeight + body.height());
    setMinimumSize(size);
    resize(size);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Only the user's close is a question; the program closing its windows on
    // the way out is not.
    if (!event->spontaneous()) {
        event->accept();
        return;
    }
    event->ignore();
    if (onCloseRequested)
        onCloseRequested();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized) && onRestored)
        onRestored();
}
