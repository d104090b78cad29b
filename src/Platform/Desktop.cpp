#include "Platform/Desktop.h"

#include "Platform/MappedWindowPositionFilter.h"
#include "Platform/ShadowMarginHints.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <limits>

Desktop& Desktop::shared()
{
    static Desktop* instance = new Desktop();  // lives until the process ends
    return *instance;
}

Desktop::Desktop()
    : live_(true)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        MappedWindowPositionFilter::install();
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            onScreensChanged();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &Desktop::onScreensChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &Desktop::onScreensChanged);
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
    }
}

Desktop::Desktop(QList<QtScreen> screens, QObject* parent)
    : QObject(parent)
    , fakeScreens_(std::move(screens))
{
}

Desktop::~Desktop() = default;

void Desktop::watchScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &Desktop::onScreensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &Desktop::onAvailableAreaChanged);
}

void Desktop::onScreensChanged()
{
    {
        // An output that went away may come back with another id.
        std::scoped_lock lock(displayIDCacheMutex_);
        displayIDCache_.clear();
    }
    emit displaysChanged();
    emit screensChanged();
}

void Desktop::onAvailableAreaChanged()
{
    emit screensChanged();
}

void Desktop::setScreens(QList<QtScreen> screens)
{
    if (live_)
        return;
    fakeScreens_ = std::move(screens);
    emit displaysChanged();
    emit screensChanged();
}

QList<Desktop::QtScreen> Desktop::currentQtScreens() const
{
    if (!live_)
        return fakeScreens_;

    QList<QScreen*> ordered = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        ordered.removeAll(primary);
        ordered.prepend(primary);
    }
    QList<QtScreen> result;
    result.reserve(ordered.size());
    for (QScreen* screen : ordered)
        result.append({displayIDOf(screen), QRectF(screen->geometry()), QRectF(screen->availableGeometry()),
                       screen->devicePixelRatio(), screen->name()});
    return result;
}

QRectF Desktop::primaryGeometry() const
{
    if (!live_)
        return fakeScreens_.isEmpty() ? QRectF() : fakeScreens_.first().geometry;
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? QRectF(primary->geometry()) : QRectF();
}

QList<DesktopScreen> Desktop::screens() const
{
    const QList<QtScreen> qtScreens = currentQtScreens();
    if (qtScreens.isEmpty())
        return {};
    QList<DesktopScreen> result;
    result.reserve(qtScreens.size());
    for (const QtScreen& screen : qtScreens) {
        const QRectF available = screen.availableGeometry.isEmpty() ? screen.geometry : screen.availableGeometry;
        result.append({screen.displayID, fromQt(screen.geometry), fromQt(available), screen.devicePixelRatio,
                       screen.name, screen.geometry});
    }
    return result;
}

std::optional<DesktopScreen> Desktop::primaryScreen() const
{
    const QList<DesktopScreen> all = screens();
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

std::optional<DesktopScreen> Desktop::screenFor(DisplayID displayID) const
{
    for (const DesktopScreen& screen : screens())
        if (screen.displayID == displayID)
            return screen;
    return std::nullopt;
}

std::optional<DesktopScreen> Desktop::screenContaining(GlobalPoint point, double tolerance) const
{
    const QList<DesktopScreen> all = screens();
    for (const DesktopScreen& screen : all)
        if (screen.frame.grownBy(tolerance).contains(point))
            return screen;

    std::optional<DesktopScreen> nearest;
    double best = std::numeric_limits<double>::max();
    for (const DesktopScreen& screen : all) {
        const GlobalRect& f = screen.frame;
        const double dx = std::max({f.minX() - point.x, 0.0, point.x - f.maxX()});
        const double dy = std::max({f.minY() - point.y, 0.0, point.y - f.maxY()});
        const double distance = dx * dx + dy * dy;
        // Strictly smaller only: among equally near screens the first wins.
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

QScreen* Desktop::qtScreen(DisplayID displayID) const
{
    if (!live_)
        return nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (displayIDOf(screen) == displayID)
            return screen;
    return nullptr;
}

QPointF Desktop::toQt(GlobalPoint point) const
{
    const QRectF p = primaryGeometry();
    return {p.x() + point.x, p.y() + p.height() - point.y};
}

QRectF Desktop::toQt(const GlobalRect& rect) const
{
    const QRectF p = primaryGeometry();
    return {p.x() + rect.minX(), p.y() + p.height() - rect.maxY(), std::abs(rect.width), std::abs(rect.height)};
}

GlobalPoint Desktop::fromQt(QPointF point) const
{
    const QRectF p = primaryGeometry();
    return {point.x() - p.x(), p.y() + p.height() - point.y()};
}

GlobalRect Desktop::fromQt(const QRectF& rect) const
{
    const QRectF r = rect.normalized();
    const QRectF p = primaryGeometry();
    return {r.x() - p.x(), p.y() + p.height() - (r.y() + r.height()), r.width(), r.height()};
}

QPointF Desktop::toDisplaySpace(GlobalPoint point) const
{
    return {point.x, primaryGeometry().height() - point.y};
}

GlobalPoint Desktop::fromDisplaySpace(QPointF point) const
{
    return {point.x(), primaryGeometry().height() - point.y()};
}

GlobalPoint Desktop::pointerLocation() const
{
    if (pointerOverride_)
        return *pointerOverride_;
    if (!live_)
        return {};
    return fromQt(QPointF(QCursor::pos()));
}

void Desktop::overridePointerLocation(std::optional<GlobalPoint> location)
{
    pointerOverride_ = location;
}

QRect Desktop::roundedQtRect(const QRectF& rect)
{
    // Origin and size are rounded separately so a window keeps its size while
    // it moves by fractions of a point.
    return {qRound(rect.x()), qRound(rect.y()), std::max(1, qRound(rect.width())),
            std::max(1, qRound(rect.height()))};
}

namespace {
constexpr char kShadowMarginProperty[] = "pelloquinShadowMargin";
}  // namespace

void Desktop::setShadowMargin(QWidget* window, int points)
{
    if (!window)
        return;
    const int grow = points - shadowMargin(window);
    window->setProperty(kShadowMarginProperty, points);
    // The frame stays where it is; the window grows or shrinks around it.
    if (grow != 0)
        window->setGeometry(window->geometry().marginsAdded(QMargins(grow, grow, grow, grow)));
    // The window manager and the compositor learn which part is shadow.
    ShadowMarginHints::follow(window);
}

int Desktop::shadowMargin(const QWidget* window)
{
    return window ? window->property(kShadowMarginProperty).toInt() : 0;
}

void Desktop::setFrame(QWidget* window, const GlobalRect& frame) const
{
    if (!window)
        return;
    const int m = shadowMargin(window);
    window->setGeometry(roundedQtRect(toQt(frame)).marginsAdded(QMargins(m, m, m, m)));
}

void Desktop::setFrame(QWindow* window, const GlobalRect& frame) const
{
    if (!window)
        return;
    window->setGeometry(roundedQtRect(toQt(frame)));
}

void Desktop::moveFrameTopLeft(QWidget* window, GlobalPoint topLeft) const
{
    if (!window)
        return;
    const int m = shadowMargin(window);
    window->move(toQt(topLeft).toPoint() - QPoint(m, m));  // QWidget::move() places the decorated frame
}

GlobalRect Desktop::frame(const QWidget* window) const
{
    if (!window)
        return {};
    const int m = shadowMargin(window);
    return fromQt(QRectF(window->geometry().marginsRemoved(QMargins(m, m, m, m))));
}

GlobalRect Desktop::frame(const QWindow* window) const
{
    if (!window)
        return {};
    return fromQt(QRectF(window->geometry()));
}

DisplayID Desktop::displayIDOf(const QScreen* screen) const
{
    const QString name = screen->name();
    std::scoped_lock lock(displayIDCacheMutex_);
    if (auto cached = displayIDCache_.constFind(name); cached != displayIDCache_.cend())
        return *cached;
    const DisplayID id = randrOutputID(name, screen->geometry()).value_or(nameDisplayID(name));
    displayIDCache_.insert(name, id);
    return id;
}

DisplayID Desktop::nameDisplayID(const QString& screenName)
{
    // FNV-1a over the name: the same screen keeps its identifier across runs
    // on platforms without RandR (offscreen, Wayland through XWayland names).
    std::uint32_t hash = 2166136261u;
    for (const char byte : screenName.toUtf8()) {
        hash ^= static_cast<std::uint8_t>(byte);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}
