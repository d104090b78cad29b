#pragma once

#include "Platform/GlobalGeometry.h"

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

class Desktop;

// A short confirmation in a small dark rounded panel that fades out over two
// seconds from the moment it shows. It never takes focus or clicks, stays
// above other windows and is closed when its owner replaces or drops it.
class FloatingToast : public QWidget {
    Q_OBJECT

public:
    static constexpr int fadeMilliseconds = 2000;

    // Shows `message` with the panel's lower-left corner at `point` (global,
    // y up). A toast already in `slot` closes at once; the new one is stored
    // there and cleared from it when it has faded, unless a newer toast took
    // its place or `owner` is gone by then. The panel is not kept on a screen.
    static FloatingToast* present(QObject* owner, QPointer<QWidget>& slot, const QString& message,
                               GlobalPoint point, Desktop& desktop);

    // The panel for a text that measures `textSize` within 200 x 30 points.
    static QSizeF panelSize(QSizeF textSize);
    // What `message` measures in the toast's bold 14-point font within 200 x 30.
    static QSizeF measuredTextSize(const QString& message);

    QString message() const { return message_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FloatingToast(const QString& message);

    QString message_;
};
