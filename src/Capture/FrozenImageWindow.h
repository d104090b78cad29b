#pragma once

#include "Platform/GlobalGeometry.h"

#include <QImage>
#include <QWidget>

class Desktop;

// Shows a display's frozen image over that whole display, behind its
// selection panel, so the user selects on a still picture. Opaque and
// transparent for input.
class FrozenImageWindow : public QWidget {
    Q_OBJECT
public:
    FrozenImageWindow(const GlobalRect& screenFrame, QImage image, const Desktop& desktop);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};
