#pragma once

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QList>
#include <QPixmap>

#include <functional>
#include <memory>

// Draws one of our pictures at the size it is asked for, when it is asked
// for. Menus show a symbol at 16 or 32 pixels, yet every size a window might
// want (up to 256) was drawn up front and kept: over half a megabyte per
// symbol, several megabytes once the tray menu listed the capture commands.
class SymbolIconEngine : public QIconEngine {
public:
    // One square picture `side` device pixels wide; a null image when it
    // cannot be drawn.
    using Renderer = std::function<QImage(int side)>;

    // `sizes` are the sides a window or the taskbar may pick from (offered
    // as the icon's available sizes); none is drawn larger than the largest.
    SymbolIconEngine(Renderer renderer, QList<int> sizes);

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    QPixmap drawn(int side);

    std::shared_ptr<const Renderer> renderer_;
    QList<int> sizes_;
    // Small pictures are drawn again on every menu paint, so they are kept;
    // large ones are rare (a window icon, a welcome picture) and are not.
    QHash<int, QPixmap> kept_;
};
