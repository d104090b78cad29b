/*
 * Builds a frameless window the size of one display and fills it with a single child view, fixing
 * at construction whether the desktop shows through.
 */
#include "Capture/SelectionPanel.h"

#include "Capture/SelectionView.h"
#include "Platform/Desktop.h"

#include <QVBoxLayout>

#include <cstdio>

SelectionPanel::SelectionPanel(const GlobalRect& screenFrame, const Desktop& desktop, bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
    , desktop_(desktop)
    , screenFrame_(screenFrame)
    , translucent_(translucent)
    , view_(new SelectionView(screenFrame, desktop, this))
{
    // Qt needs this before the native window exists, since it decides whether that window gets an
    // alpha channel.
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, true);
    // An opaque panel's view paints every pixel (the backdrop, or a fill):
    // nothing needs clearing before it paints.
    setAttribute(Qt::WA_OpaquePaintEvent, !translucent);
    view_->setAttribute(Qt::WA_OpaquePaintEvent, !translucent);
    // Closing only hides the panel, so pointers to it stay valid until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Pelloquin selection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    desktop.setFrame(this, screenFrame);
}

SelectionPanel::~SelectionPanel()
{
    std::fputs("[DebugLogger] SelectionPanel deinit\n", stdout);
}
