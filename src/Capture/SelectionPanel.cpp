#include "Capture/SelectionPanel.h"

#include "Capture/SelectionView.h"
#include "Platform/Desktop.h"

#include <QVBoxLayout>

#include <cstdio>

SelectionPanel::SelectionPanel(const GlobalRect& screenFrame, const Desktop& desktop, bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
    , screenFrame_(screenFrame)
    , view_(new SelectionView(screenFrame, desktop, this))
{
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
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
