#pragma once

#include "Platform/GlobalGeometry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <mutex>
#include <optional>

class QScreen;
class QWidget;
class QWindow;

// One display as the rest of the program sees it.
struct DesktopScreen {
    DisplayID displayID = 0;
    GlobalRect frame;         // the whole screen, in global points
    GlobalRect visibleFrame;  // without panels and docks, in global points
    double devicePixelRatio = 1.0;
    QString name;
    // The same frame in Qt's y-down logical pixels; screen grabs need it to
    // turn a global rectangle into one relative to the screen.
    QRectF qtGeometry;

    bool operator==(const DesktopScreen&) const = default;
};

// The screens, the pointer and the placement of top-level windows.
//
// This is the one place that knows Qt's y-down desktop geometry. Everything
// else works in global points (y up, origin at the lower-left corner of the
// primary screen). With P the primary screen's Qt geometry:
//   toQt(x, y) = (P.x + x, P.y + P.height - y)
// and the display-services space (y down from the primary screen's top-left)
// is (x, P.height - y).
//
// `shared()` follows QGuiApplication's screens; a Desktop built from a list of
// screens is a fixed fake for tests. Screen order is the platform's, with the
// primary screen first.
class Desktop : public QObject {
    Q_OBJECT
public:
    // A screen described in Qt's terms, for building a fake desktop.
    struct QtScreen {
        DisplayID displayID = 0;
        QRectF geometry;
        QRectF availableGeometry;  // empty means the whole geometry
        double devicePixelRatio = 1.0;
        QString name;
    };

    static Desktop& shared();

    // A fake desktop with these screens; the first one is the primary screen.
    explicit Desktop(QList<QtScreen> screens, QObject* parent = nullptr);
    ~Desktop() override;

    // Screens
    QList<DesktopScreen> screens() const;
    std::optional<DesktopScreen> primaryScreen() const;
    std::optional<DesktopScreen> screenFor(DisplayID displayID) const;
    // The first screen whose frame, grown by `tolerance` on every side,
    // contains the point; else the screen nearest to it; nothing only when
    // there are no screens.
    std::optional<DesktopScreen> screenContaining(GlobalPoint point, double tolerance = 1.0) const;
    // The live QScreen behind a display (for grabbing); null on a fake desktop.
    QScreen* qtScreen(DisplayID displayID) const;
    // Replaces a fake desktop's screens, as a monitor being plugged in or out.
    void setScreens(QList<QtScreen> screens);

    // Coordinate conversion
    QPointF toQt(GlobalPoint point) const;
    QRectF toQt(const GlobalRect& rect) const;
    GlobalPoint fromQt(QPointF point) const;
    GlobalRect fromQt(const QRectF& rect) const;
    QPointF toDisplaySpace(GlobalPoint point) const;
    GlobalPoint fromDisplaySpace(QPointF point) const;

    // Pointer
    GlobalPoint pointerLocation() const;
    // Pins the pointer location that pointerLocation() reports (tests), or
    // lets it follow the real pointer again with nothing.
    void overridePointerLocation(std::optional<GlobalPoint> location);

    // Top-level windows: the frame is rounded to whole pixels here, once.
    void setFrame(QWidget* window, const GlobalRect& frame) const;
    void setFrame(QWindow* window, const GlobalRect& frame) const;
    GlobalRect frame(const QWidget* window) const;
    GlobalRect frame(const QWindow* window) const;
    // Moves a window so that the top-left corner of its frame, window-manager
    // decoration included, lands on `topLeft`.
    void moveFrameTopLeft(QWidget* window, GlobalPoint topLeft) const;
    // A window that draws its own shadow is larger than its frame by
    // `points` on every side; its frame, as read and set above, leaves that
    // margin out, so nobody else needs to know of it. Setting the margin
    // keeps the frame in place.
    static void setShadowMargin(QWidget* window, int points);
    static int shadowMargin(const QWidget* window);

signals:
    // Anything about the screens changed, their available areas included (a
    // panel or dock appearing).
    void screensChanged();
    // The screens themselves changed: one added or removed, the primary one,
    // or a screen's frame. A change of available area alone is not one.
    void displaysChanged();

private:
    Desktop();  // live
    void watchScreen(QScreen* screen);
    void onScreensChanged();
    void onAvailableAreaChanged();
    QList<QtScreen> currentQtScreens() const;
    QRectF primaryGeometry() const;
    DisplayID displayIDOf(const QScreen* screen) const;
    static std::optional<DisplayID> randrOutputID(const QString& screenName, const QRect& geometry);
    static DisplayID nameDisplayID(const QString& screenName);
    static QRect roundedQtRect(const QRectF& rect);

    bool live_ = false;
    QList<QtScreen> fakeScreens_;
    mutable std::mutex displayIDCacheMutex_;
    mutable QHash<QString, DisplayID> displayIDCache_;
    std::optional<GlobalPoint> pointerOverride_;
};
