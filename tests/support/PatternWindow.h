#pragma once

#include "support/TestEnvironment.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

// A window showing TestEnvironment's pattern for a seed. It bypasses the
// window manager, so it sits exactly where it is put and the screen under it
// can be compared pixel for pixel with `image`.
class PatternWindow : public QWidget {
public:
    PatternWindow(QRect geometry, int seed)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(geometry);
        setAttribute(Qt::WA_OpaquePaintEvent);
        image = TestEnvironment::patternImage(geometry.width(), geometry.height(), seed)
                    .convertToFormat(QImage::Format_RGB32);
    }

    // Shows the pattern of another seed at once.
    void setSeed(int seed)
    {
        image = TestEnvironment::patternImage(width(), height(), seed).convertToFormat(QImage::Format_RGB32);
        repaint();
    }

    QImage image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }
};
