/*
 * Passes both gestures to QWindow; a null window, or a resize without edges, gives false.
 */
#include "Platform/WindowManagerGesture.h"

#include <QWindow>

bool WindowManagerGesture::startMove(QWindow* window)
{
    return window && window->startSystemMove();
}

bool WindowManagerGesture::startResize(QWindow* window, Qt::Edges edges)
{
    return window && edges && window->startSystemResize(edges);
}
