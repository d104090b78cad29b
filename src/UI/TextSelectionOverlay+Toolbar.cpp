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

#include <limits>

namespace {

// The buttons in reading order (left to right, or right to left in a
// right-to-left language): text key, narrowest width, and the gap before the
// next one. The Open button keeps its place while hidden, so the others never
// move under the pointer.
struct ToolbarButton {
    const char* key;
    int width;
    int gapAfter;
};
constexpr ToolbarButton toolbarButtons[] = {
    {"btn_select_all", 80, 10}, {"btn_open", 60, 10}, {"btn_cancel", 60, 5}, {"btn_copy", 50, 5}, {"btn_clear", 45, 0},
};
constexpr int toolbarLeft = 10, toolbarRight = 5, buttonsBottom = 6, statusGap = 2, statusTop = 4;
constexpr int statusInset = 10, buttonHeight = 24, statusHeight = 16, buttonRowGap = 5;
// The floating panel's distance from its capture, and the strip at the bottom
// of the desktop that it keeps clear of while there is room above.
constexpr double panelGap = 10, panelBottomReserve = 50;

}  // namespace

// The toolbar's layout: buttons along the bottom, each at least as wide as its
// text needs in the chosen language, the status line whole above them. The
// toolbar is never smaller than its English size and grows where a language's
// texts or the fonts ask for more room. In a right-to-left language the row is
// mirrored, so Select All comes first where the reader starts. Where one row
// would be wider than `widthLimit` (a screen narrower than the toolbar), the
// buttons go on as many rows as they need, in reading order.
QSize TextSelectionOverlay::layOutToolbar(QWidget* container, QLabel* status, const QList<QPushButton*>& buttons,
                                          int widthLimit)
{
    int height = buttonHeight;
    QList<int> widths;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QSize hint = buttons[i]->sizeHint();
        widths.append(std::max(toolbarButtons[i].width, hint.width()));
        height = std::max(height, hint.height());
    }
    // Each button's row and its left edge within the row.
    const int rowRoom = std::max(0, widthLimit - toolbarLeft - toolbarRight);
    QList<int> rows, lefts;
    int row = 0, x = 0, widest = 0;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (x > 0 && x + widths[i] > rowRoom) {
            ++row;
            x = 0;
        }
        rows.append(row);
        lefts.append(x);
        widest = std::max(widest, x + widths[i]);
        x += widths[i] + toolbarButtons[i].gapAfter;
    }
    const int rowCount = row + 1;
    const int lineHeight = std::max(statusHeight, status->fontMetrics().height() + 2);
    const int buttonsHeight = rowCount * height + (rowCount - 1) * buttonRowGap;
    const int narrowest = rowCount > 1 ? 0 : toolbarSize.width();
    const QSize size(std::max(narrowest, toolbarLeft + widest + toolbarRight),
                     std::max(toolbarSize.height(), statusTop + lineHeight + statusGap + buttonsHeight + buttonsBottom));
    container->setFixedSize(size);
    status->setGeometry(statusInset, statusTop, size.width() - 2 * statusInset, lineHeight);
    const bool mirrored = container->layoutDirection() == Qt::RightToLeft;
    const int firstRowTop = size.height() - buttonsBottom - buttonsHeight;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const int left = toolbarLeft + lefts[i];
        buttons[i]->setGeometry(mirrored ? size.width() - left - widths[i] : left,
                                firstRowTop + rows[i] * (height + buttonRowGap), widths[i], height);
    }
    return size;
}

void TextSelectionOverlay::fitToolbarInto(int widthLimit)
{
    if (!toolbarContent_ || !statusLabel_ || widthLimit == toolbarWidthLimit_)
        return;
    QList<QPushButton*> buttons;
    for (const QPointer<QPushButton>& button : std::as_const(toolbarButtons_))
        if (button)
            buttons.append(button);
    if (buttons.size() != qsizetype(std::size(toolbarButtons)))
        return;
    toolbarWidthLimit_ = widthLimit;
    toolbarContentSize_ = layOutToolbar(toolbarContent_, statusLabel_, buttons, widthLimit);
}

QWidget* TextSelectionOverlay::createToolbarContent()
{
    auto* container = new QFrame;
    container->setObjectName(QStringLiteral("textSelectionToolbar"));
    container->setAttribute(Qt::WA_StyledBackground);
    container->setStyleSheet(QStringLiteral(
        "#textSelectionToolbar { background-color: rgba(0, 0, 0, 204); border-radius: 10px; }"));
    // Set on the toolbar itself: the capture it sits in keeps the direction
    // of its picture whatever the language.
    container->setLayoutDirection(TextSelectionTexts::layoutDirection());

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
    toolbarButtons_.clear();
    for (QPushButton* button : std::as_const(buttons))
        toolbarButtons_.append(button);
    toolbarWidthLimit_ = std::numeric_limits<int>::max();
    toolbarContentSize_ = layOutToolbar(container, status, buttons, toolbarWidthLimit_);
    return container;
}

void TextSelectionOverlay::setupToolbar()
{
    toolbarContent_ = createToolbarContent();
    placeToolbar();
}

QList<QRectF> TextSelectionOverlay::recognizedLineRects() const
{
    QList<QRectF> lines;
    for (const TextRegion& region : textRegions_)
        lines.append(toQtRect(convertNormalizedRect(region.boundingBox)));
    return lines;
}

std::optional<QRect> TextSelectionOverlay::internalToolbarFrame(QSize view, QSize toolbar, const QList<QRectF>& lines)
{
    const int margin = internalToolbarMargin;
    if (view.width() < toolbar.width() + 2 * margin || view.height() < toolbar.height() + 2 * margin)
        return std::nullopt;
    const int x = (view.width() - toolbar.width()) / 2;
    for (const int y : {view.height() - margin - toolbar.height(), margin}) {
        const QRectF frame(QPoint(x, y), toolbar);
        if (std::none_of(lines.cbegin(), lines.cend(), [&](const QRectF& line) { return frame.intersects(line); }))
            return frame.toRect();
    }
    return std::nullopt;
}

void TextSelectionOverlay::placeToolbar()
{
    if (!toolbarContent_)
        return;
    // The first choice is made before any line is known, with the bottom
    // place free; the recognised lines and a zoom may move the toolbar later,
    // so that no button is ever cut by the view's edges.
    const std::optional<QRect> inside = internalToolbarFrame(size(), toolbarContentSize_, recognizedLineRects());
    if (!inside) {
        if (!toolbarWindow_)
            setupExternalToolbar();
        return;
    }
    if (!toolbarView_)
        setupInternalToolbar();
    toolbarView_->move(inside->topLeft());
}

void TextSelectionOverlay::setupInternalToolbar()
{
    toolbarContent_->setParent(this);
    toolbarView_ = toolbarContent_;
    closeToolbarWindow();
    toolbarContent_->show();
}

void TextSelectionOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeToolbar();
}

void TextSelectionOverlay::setupExternalToolbar()
{
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                           | Qt::WindowDoesNotAcceptFocus);
    panel->setObjectName(QStringLiteral("textSelectionToolbarPanel"));
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setLayoutDirection(toolbarContent_->layoutDirection());
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbarContent_);
    toolbarContent_->show();
    toolbarView_ = nullptr;
    toolbarWindow_ = panel;
    Desktop::shared().setFrame(panel, GlobalRect(0, 0, toolbarContentSize_.width(), toolbarContentSize_.height()));
    updateToolbarPosition();
    panel->show();
    if (observedWindow_)
        followHostWorkspaces();
}

GlobalPoint TextSelectionOverlay::externalToolbarOrigin(const GlobalRect& window, const QSizeF& panel,
                                                        const GlobalRect& screen)
{
    const double below = window.minY() - panel.height() - panelGap;
    const double above = window.maxY() + panelGap;
    // Under the window unless that comes near the bottom of the desktop or
    // off the screen and there is room above it; a window as tall as the
    // screen leaves only the screen's own edge.
    const bool belowFits = below >= std::max(panelBottomReserve, screen.minY());
    const bool aboveFits = above + panel.height() <= screen.maxY();
    double y = belowFits || (!aboveFits && below >= screen.minY()) ? below : above;
    // Moved onto the screen rather than centred off it: a capture near the
    // screen's side or a scaled desktop would otherwise hide the end buttons.
    double x = window.midX() - panel.width() / 2;
    x = std::max(screen.minX(), std::min(x, screen.maxX() - panel.width()));
    y = std::max(screen.minY(), std::min(y, screen.maxY() - panel.height()));
    return {x, y};
}

void TextSelectionOverlay::updateToolbarPosition()
{
    if (!toolbarWindow_ || !parentWidget())
        return;
    const Desktop& desktop = Desktop::shared();
    const GlobalRect host = desktop.frame(window());
    const std::optional<DesktopScreen> screen = desktop.screenContaining(host.center());
    if (!screen)
        return;
    // On a screen narrower than the toolbar its buttons take more rows.
    fitToolbarInto(int(screen->visibleFrame.width));
    const GlobalPoint origin = externalToolbarOrigin(host, toolbarContentSize_, screen->visibleFrame);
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
    if (toolbarContent_ && toolbarContent_->window() == toolbarWindow_)
        toolbarContent_ = nullptr;  // goes with the panel and is not shown again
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
    // Watched in either placement: the recognised lines or a zoom may send
    // the toolbar out into the panel later.
    host->installEventFilter(this);
    observedWindow_ = host;
    if (!toolbarWindow_)
        return;
    updateToolbarPosition();
    followHostWorkspaces();
}

void TextSelectionOverlay::followHostWorkspaces()
{
    // The panel goes where its capture goes: to every workspace, or to this one.
    if (observedWindow_ && observedWindow_->windowHandle() && toolbarWindow_ && toolbarWindow_->windowHandle())
        WorkspacePresence::shared().followWorkspaces(toolbarWindow_->windowHandle(), observedWindow_->windowHandle());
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
