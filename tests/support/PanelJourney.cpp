#include "support/PanelJourney.h"

#include "support/ColorContrast.h"
#include "support/TestEnvironment.h"

#include <QHash>
#include <QImage>
#include <QRegularExpression>

#include <xcb/xcb.h>

#include <cmath>
#include <iostream>
#include <memory>

using namespace Journey;
using namespace std::chrono_literals;

namespace {

// The windows the X server shows at the top level, whoever made them: a
// panel's menu is its own window, override-redirect, beside no window
// manager frame.
QHash<quint32, QRect> shownTopLevels()
{
    QHash<quint32, QRect> shown;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return shown;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), root), nullptr), free);
    if (!tree)
        return shown;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(connection.get(), xcb_get_window_attributes(connection.get(), children[i]), nullptr),
            free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(connection.get(), xcb_get_geometry(connection.get(), children[i]), nullptr), free);
        if (geometry)
            shown.insert(children[i], QRect(geometry->x, geometry->y, geometry->width, geometry->height));
    }
    return shown;
}

// Our icon's bright blue, in both its pictures (the program's icon and the
// viewfinder glyph); a panel's placeholder is grey, and the test desktops'
// wallpaper (seen through a panel under a compositor) a duller blue.
bool isIconBlue(QRgb pixel)
{
    return qBlue(pixel) > 190 && qBlue(pixel) - qRed(pixel) > 100 && qBlue(pixel) - qGreen(pixel) > 30;
}

// The colour most pixels of `area` have.
QRgb commonestColour(const QImage& screen, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[screen.pixel(x, y) | 0xff000000];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most)
            best = it.key(), most = it.value();
    return best;
}

// How far a menu lies from a point: zero when the point is inside it.
int distance(const QRect& frame, QPoint point)
{
    const int dx = std::max({frame.left() - point.x(), 0, point.x() - frame.right()});
    const int dy = std::max({frame.top() - point.y(), 0, point.y() - frame.bottom()});
    return std::max(dx, dy);
}

}  // namespace

QRect PanelJourney::iconIn(const QRect& strip)
{
    const QImage screen = grabScreen();
    QRect box;
    int count = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            if (isIconBlue(screen.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    // A 16-pixel icon has well over a hundred; a stray pixel or two is not
    // an icon, nor is a stretch of the panel.
    return count >= 40 && box.width() <= 64 && box.height() <= 64 ? box : QRect();
}

QRect PanelJourney::openMenu(QPoint icon, int button)
{
    constexpr int beside = 48;
    const QHash<quint32, QRect> before = shownTopLevels();
    QRect away;
    const auto menuBeside = [&] {
        const QHash<quint32, QRect> now = shownTopLevels();
        for (auto it = now.begin(); it != now.end(); ++it) {
            if (before.contains(it.key()) || it.value().height() < 100 || it.value().width() < 100)
                continue;
            if (distance(it.value(), icon) <= beside)
                return it.value();
            away = it.value();
        }
        return QRect();
    };
    // A panel that has only just drawn the icon may not answer the first click.
    QRect menu;
    for (int attempt = 0; attempt < 3 && menu.isEmpty(); ++attempt) {
        if (!(menu = menuBeside()).isEmpty())
            break;
        xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", QString::number(button)});
        TestEnvironment::waitFor([&] { return !(menu = menuBeside()).isEmpty(); }, 8s);
    }
    return menu.isEmpty() ? away : menu;
}

void PanelJourney::closeMenu(const QRect& frame)
{
    pressKeys(QStringLiteral("Escape"));
    TestEnvironment::waitFor([&] { return !shownTopLevels().values().contains(frame); });
}

int PanelJourney::pictureContrastWhileHighlighted(const QRect& menu, const QRect& label)
{
    // The picture: the blue pixels of the item's row left of the label's end
    // (recognition may have read the picture as part of the label).
    const QRect row(menu.left() + 1, label.top() - 3, label.right() - menu.left(), label.height() + 6);
    const QImage before = grabScreen();
    QRect picture;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            if (qBlue(before.pixel(x, y)) > 120 && qBlue(before.pixel(x, y)) - qRed(before.pixel(x, y)) > 60)
                picture |= QRect(x, y, 1, 1);
    if (picture.isEmpty())
        return 0;
    picture.adjust(-2, -2, 2, 2);
    // Qt's menus highlight an item only once the pointer has moved within
    // the menu, as a hand does.
    const QRgb plain = commonestColour(before, row);
    xdotool({"mousemove", QString::number(label.center().x()), QString::number(label.top() - 6)});
    xdotool({"mousemove", QString::number(label.center().x()), QString::number(label.center().y())});
    QImage screen;
    QRgb highlight = plain;
    TestEnvironment::waitFor([&] {
        screen = grabScreen();
        return (highlight = commonestColour(screen, row)) != plain;
    });
    int standingOut = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x)
            if (ColorContrast::contrast(QColor(screen.pixel(x, y)), QColor(highlight)) >= 3.0)
                ++standingOut;
    return standingOut;
}

void PanelJourney::takeJourney(RealPanel::Host host, MenuDrawing drawing)
{
    const int menuButton = drawing.button;
    RealPanel panel(host);
    QString why;
    ASSERT_TRUE(panel.start(&why)) << why.toStdString();
    writePreferences(setUpDone());
    startReadyProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("Status notifier item registered"))) << "the program chose the embedded tray";

    // The panel draws our icon, not a placeholder.
    QRect icon;
    const bool drawn = TestEnvironment::waitFor([&] { return !(icon = iconIn(panel.strip())).isEmpty(); }, 30s);
    screenshot(QStringLiteral("icon"));
    ASSERT_TRUE(drawn) << panel.name().toStdString() << " shows no icon of ours (a placeholder or nothing)";
    SCOPED_TRACE(QStringLiteral("the icon at %1, %2, %3 x %4").arg(icon.x()).arg(icon.y()).arg(icon.width()).arg(icon.height()).toStdString());

    // A left click opens a menu beside the icon, whoever draws it.
    QRect menu = openMenu(icon.center(), 1);
    screenshot(QStringLiteral("left-click"));
    ASSERT_FALSE(menu.isEmpty()) << "no menu opened on a left click";
    EXPECT_LE(distance(menu, icon.center()), 48) << "the menu opened at (" << menu.x() << ", " << menu.y()
                                                 << "), away from the icon at (" << icon.x() << ", " << icon.y() << ")";
    closeMenu(menu);

    // The menu the panel draws itself: the keys beside their items, and an
    // item's picture still readable while the panel highlights it.
    menu = openMenu(icon.center(), menuButton);
    screenshot(QStringLiteral("panel-menu"));
    ASSERT_FALSE(menu.isEmpty()) << "the panel drew no menu";
    EXPECT_LE(distance(menu, icon.center()), 48) << "the panel's menu opened away from the icon";
    // An item's key text follows its title on the same line; recognition
    // may read "Ctrl" as "Ctri", never the key when the panel leaves it out.
    // Qt's menus call the Super key Meta, whatever we send.
    QString read;
    for (const char* line : {"New Capture\\s+(Super|Meta)\\W*N", "Settings\\S*\\s+Ctr"}) {
        if (!drawing.keys)
            break;
        const QRegularExpression pattern(QString::fromLatin1(line), QRegularExpression::CaseInsensitiveOption);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return (read = textOnScreen(menu)).contains(pattern); }, 20s))
            << "no key text in the line " << line << " of the menu:\n" << read.toStdString();
    }
    if (drawing.pictures) {
        QRect about;
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(about = findTextOnScreen(menu, QStringLiteral("About Pelloquin"))).isEmpty(); }, 20s));
        const int standingOut = pictureContrastWhileHighlighted(menu, about);
        screenshot(QStringLiteral("highlighted"));
        EXPECT_GE(standingOut, 12) << "About's picture fades into the highlight";
    }
    closeMenu(menu);

    // Each item chosen with the pointer does what it says.
    const auto choose = [&](const QString& title) {
        const QRect frame = openMenu(icon.center(), menuButton);
        if (frame.isEmpty())
            return false;
        if (!clickMenuItem(frame, title)) {
            closeMenu(frame);
            return false;
        }
        return true;
    };
    ASSERT_TRUE(choose(QStringLiteral("New Capture")));
    EXPECT_TRUE(waitForSelectionPanels()) << "New Capture started no capture";
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(QStringLiteral("Pelloquin selection")).isEmpty(); }));

    ASSERT_TRUE(choose(QStringLiteral("About Pelloquin")));
    EXPECT_TRUE(waitForWindowNamed(QStringLiteral("About Pelloquin"))) << "About opened no window";

    ASSERT_TRUE(choose(QStringLiteral("Settings…")));
    EXPECT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin Settings"))) << "Settings opened no window";

    ASSERT_TRUE(choose(QStringLiteral("Enable Global Hotkeys")));
    EXPECT_TRUE(waitForLog(QStringLiteral("Hotkeys unregistered"))) << "the hotkeys switch did nothing";
    screenshot(QStringLiteral("chosen"));

    std::cout << panel.name().toStdString() << " called: " << panel.methodsCalled().join(QStringLiteral(", ")).toStdString()
              << std::endl;
}

void PanelJourney::compareMenusAtOurTwoScales(RealPanel::Host host, int button)
{
    RealPanel panel(host);
    QString why;
    ASSERT_TRUE(panel.start(&why)) << why.toStdString();
    writePreferences(setUpDone());

    QImage menus[2];
    for (int scale : {1, 2}) {
        SCOPED_TRACE(QStringLiteral("at %1x").arg(scale).toStdString());
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        startProgram({}, extra);
        QRect icon;
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(icon = iconIn(panel.strip())).isEmpty(); }, 30s))
            << panel.name().toStdString() << " shows no icon of ours";
        const QRect menu = openMenu(icon.center(), button);
        ASSERT_FALSE(menu.isEmpty()) << "the panel drew no menu";
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return !findTextOnScreen(menu, QStringLiteral("About Pelloquin")).isEmpty(); }, 20s));
        menus[scale - 1] = grabScreen().copy(menu);
        screenshot(QStringLiteral("menu-at-%1x").arg(scale));
        closeMenu(menu);
        stopProgram();
        // The panel takes the item away with the program.
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return iconIn(panel.strip()).isEmpty(); }, 20s));
    }

    ASSERT_EQ(menus[1].size(), menus[0].size()) << "the menu changed its size with our scale";
    int differing = 0;
    for (int y = 0; y < menus[0].height(); ++y)
        for (int x = 0; x < menus[0].width(); ++x)
            differing += menus[0].pixel(x, y) != menus[1].pixel(x, y);
    // Each picture is about a hundred pixels; a cut-off one or a stray rim
    // changes most of them.
    EXPECT_LE(differing, 8) << differing << " pixels of the menu differ between 1x and 2x";
}
