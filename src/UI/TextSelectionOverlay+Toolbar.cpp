// The toolbar of the text-selection view: its content, its two placements and
// the observation of the host window that the floating placement follows.
#include "UI/TextSelectionOverlay.h"

#include "Platform/Desktop.h"
#include "Platform/WorkspacePresence.h"
#include "UI/ElidedLabel.h"
#include "UI/TextSelectionTexts.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The buttons from left to right: text key, narrowest width, and the gap
// before the next one. The Open button keeps its place while hidden, so the
// others never move under the pointer.
struct ToolbarButton {
    const char* key;
    int width;
    int gapAfter;
};
constexpr ToolbarButton toolbarButtons[] = {
    {"btn_select_all", 80, 10}, {"btn_open", 60, 10}, {"btn_cancel", 60, 5}, {"btn_copy", 50, 5}, {"btn_clear", 45, 0},
};
constexpr int toolbarLeft = 10, toolbarRight = 5, buttonsBottom = 6, statusGap = 2, statusTop = 4;
constexpr int statusInset = 10, buttonHeight = 24, statusHeight = 16;

}  // namespace

// The toolbar's layout: buttons along the bottom, each at least as wide as its
// text needs in the chosen language, the status line whole above them. The
// toolbar is never smaller than its English size and grows where a language's
// texts or the fonts ask for more room.
QSize TextSelectionOverlay::layOutToolbar(QWidget* container, QLabel* status, const QList<QPushButton*>& buttons)
{
    int height = buttonHeight;
    QList<int> widths;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QSize hint = buttons[i]->sizeHint();
        widths.append(std::max(toolbarButtons[i].width, hint.width()));
        height = std::max(height, hint.height());
    }
    int right = toolbarLeft;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        right += widths[i] + toolbarButtons[i].gapAfter;
    const int lineHeight = std::max(statusHeight, status->fontMetrics().height() + 2);
    const QSize size(std::max(toolbarSize.width(), right + toolbarRight),
                     std::max(toolbarSize.height(), statusTop + lineHeight + statusGap + height + buttonsBottom));
    container->setFixedSize(size);
    status->setGeometry(statusInset, statusTop, size.width() - 2 * statusInset, lineHeight);
    int x = toolbarLeft;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        buttons[i]->setGeometry(x, size.height() - buttonsBottom - height, widths[i], height);
        x += widths[i] + toolbarButtons[i].gapAfter;
    }
    return size;
}

QWidget* TextSelectionOverlay::createToolbarContent()
{
    auto* container = new QFrame;
    container->setObjectName(QStringLiteral("textSelectionToolbar"));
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
    statusLabel_ = status;

    using Action = void (TextSelectionOverlay::*)();
    const Action actions[] = {&TextSelectionOverlay::selectAllRegions, &TextSelectionOverlay::openSelectedData,
                              &TextSelectionOverlay::cancelSelection, &TextSelectionOverlay::copySelected,
                              &TextSelectionOverlay::clearSelection};
    QList<QPushButton*> buttons;
    for (std::size_t i = 0; i < std::size(toolbarButtons); ++i) {
        auto* button = new QPushButton(TextSelectionTexts::text(toolbarButtons[i].key), container);
        // Keys stay with the selection view, which handles Return and Escape.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, actions[i]);
        buttons.append(button);
    }
    selectAllButton_ = buttons[0];
    openButton_ = buttons[1];
    cancelButton_ = buttons[2];
    copyButton_ = buttons[3];
    openButton_->setVisible(false);
    openButton_->setEnabled(false);
    toolbarContentSize_ = layOutToolbar(container, status, buttons);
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
    toolbarView_->move((width() - toolbarContentSize_.width()) / 2, height() - 10 - toolbarContentSize_.height());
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
    Desktop::shared().setFrame(panel, GlobalRect(0, 0, toolbarContentSize_.width(), toolbarContentSize_.height()));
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
    const GlobalPoint origin = externalToolbarOrigin(host, toolbarContentSize_);
    Desktop::shared().setFrame(toolbarWindow_, GlobalRect(origin, GlobalSize{double(toolbarContentSize_.width()),
                                                                             double(toolbarContentSize_.height())}));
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
    // The panel goes where its capture goes: to every workspace, or to this one.
    if (host->windowHandle() && toolbarWindow_->windowHandle())
        WorkspacePresence::shared().followWorkspaces(toolbarWindow_->windowHandle(), host->windowHandle());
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
