// The toolbar of the text-selection view: its content, its two placements and
// the observation of the host window that the floating placement follows.
#include "UI/TextSelectionOverlay.h"

#include "Platform/Desktop.h"
#include "UI/ElidedLabel.h"
#include "UI/TextSelectionTexts.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Places a child by a frame given with its origin at the container's
// bottom-left corner, as the toolbar's layout is described.
void placeFromBottom(QWidget* child, int x, int y, int width, int height)
{
    child->setGeometry(x, TextSelectionOverlay::toolbarSize.height() - y - height, width, height);
}

}  // namespace

QWidget* TextSelectionOverlay::createToolbarContent()
{
    auto* container = new QFrame;
    container->setObjectName(QStringLiteral("textSelectionToolbar"));
    container->setFixedSize(toolbarSize);
    container->setAttribute(Qt::WA_StyledBackground);
    container->setStyleSheet(QStringLiteral(
        "#textSelectionToolbar { background-color: rgba(0, 0, 0, 204); border-radius: 10px; }"));

    // One line whatever the language: a status too long for it ends in "…".
    auto* status = new ElidedLabel(TextSelectionTexts::text("status_click_select"), container);
    QFont font = status->font();
    font.setPixelSize(11);
    status->setFont(font);
    status->setAlignment(Qt::AlignCenter);
    status->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    placeFromBottom(status, 10, 24, 320, 16);
    statusLabel_ = status;

    const auto makeButton = [&](const char* key, int x, int width, void (TextSelectionOverlay::*action)()) {
        auto* button = new QPushButton(TextSelectionTexts::text(key), container);
        // Keys stay with the selection view, which handles Return and Escape.
        button->setFocusPolicy(Qt::NoFocus);
        placeFromBottom(button, x, 6, width, 24);
        connect(button, &QPushButton::clicked, this, action);
        return button;
    };
    selectAllButton_ = makeButton("btn_select_all", 10, 80, &TextSelectionOverlay::selectAllRegions);
    openButton_ = makeButton("btn_open", 100, 60, &TextSelectionOverlay::openSelectedData);
    openButton_->setVisible(false);
    openButton_->setEnabled(false);
    cancelButton_ = makeButton("btn_cancel", 170, 60, &TextSelectionOverlay::cancelSelection);
    copyButton_ = makeButton("btn_copy", 235, 50, &TextSelectionOverlay::copySelected);
    makeButton("btn_clear", 290, 45, &TextSelectionOverlay::clearSelection);
    return container;
}

void TextSelectionOverlay::setupToolbar()
{
    // Chosen once: a later resize does not move the toolbar in or out.
    if (width() < minimumInternalToolbarWidth)
        setupExternalToolbar();
    else
        setupInternalToolbar();
}

void TextSelectionOverlay::setupInternalToolbar()
{
    QWidget* container = createToolbarContent();
    container->setParent(this);
    toolbarView_ = container;
    placeInternalToolbar();
    container->show();
}

void TextSelectionOverlay::placeInternalToolbar()
{
    if (!toolbarView_)
        return;
    // Centred, 10 above the bottom edge, whatever the view's size.
    toolbarView_->move((width() - toolbarSize.width()) / 2, height() - 10 - toolbarSize.height());
}

void TextSelectionOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeInternalToolbar();
}

void TextSelectionOverlay::setupExternalToolbar()
{
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                           | Qt::WindowDoesNotAcceptFocus);
    panel->setObjectName(QStringLiteral("textSelectionToolbarPanel"));
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(createToolbarContent());
    toolbarWindow_ = panel;
    Desktop::shared().setFrame(panel, GlobalRect(0, 0, toolbarSize.width(), toolbarSize.height()));
    panel->show();
}

GlobalPoint TextSelectionOverlay::externalToolbarOrigin(const GlobalRect& window, const QSizeF& panel)
{
    const double x = window.midX() - panel.width() / 2;
    double y = window.minY() - panel.height() - 10;
    if (y < 50)
        y = window.maxY() + 10;
    return {x, y};
}

void TextSelectionOverlay::updateToolbarPosition()
{
    if (!toolbarWindow_ || !parentWidget())
        return;
    const GlobalRect host = Desktop::shared().frame(window());
    const GlobalPoint origin = externalToolbarOrigin(host, toolbarSize);
    Desktop::shared().setFrame(toolbarWindow_, GlobalRect(origin, GlobalSize{double(toolbarSize.width()),
                                                                             double(toolbarSize.height())}));
}

void TextSelectionOverlay::windowDidMove()
{
    updateToolbarPosition();
}

void TextSelectionOverlay::removeWindowMoveObserver()
{
    if (observedWindow_)
        observedWindow_->removeEventFilter(this);
    observedWindow_ = nullptr;
}

void TextSelectionOverlay::closeToolbarWindow()
{
    if (!toolbarWindow_)
        return;
    // Deferred: the panel may be closing from inside one of its own buttons.
    toolbarWindow_->hide();
    toolbarWindow_->deleteLater();
    toolbarWindow_ = nullptr;
}

void TextSelectionOverlay::hostWindowChanged()
{
    QWidget* host = parentWidget() ? window() : nullptr;
    if (host == observedWindow_)
        return;
    removeWindowMoveObserver();
    if (!host) {
        // Taken out of its window: the floating toolbar goes and does not come back.
        closeToolbarWindow();
        return;
    }
    if (!toolbarWindow_)
        return;
    updateToolbarPosition();
    host->installEventFilter(this);
    observedWindow_ = host;
}

bool TextSelectionOverlay::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        hostWindowChanged();
    return handled;
}

bool TextSelectionOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == observedWindow_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        windowDidMove();
    return QWidget::eventFilter(watched, event);
}
