// Pelloquin at twice the size on a 1366 x 768 screen, in each of its ten
// languages: a capture's menu, the tray menu (drawn by us under an XEmbed
// tray) and a note's menu are all taller than the screen. Each stays on the
// screen in one column and scrolls to its last item when End is pressed, as
// desktop menus do, instead of splitting into columns whose submenus then
// open over the second one. With no item lit, Up and Down light the last and
// the first item in sight, as End and Home do.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSet>

#include <functional>

using namespace Journey;

namespace {

// The test desktop's screen shown to programs as one 1366 x 768 monitor (at
// the millimetres of a common 15.6-inch laptop panel). The tray host sits
// beyond it, in the screen's top-right corner: its menu comes onto the monitor.
const QRect smallScreen(0, 0, 1366, 768);

class SmallMonitor {
public:
    SmallMonitor()
    {
        TestEnvironment::runProgram("xrandr", {"--setmonitor", "pelloquin-small", "1366/344x768/194+0+0", "screen"}, &ok_);
        ok_ = ok_ && TestEnvironment::waitFor([] { return QGuiApplication::primaryScreen()->geometry() == smallScreen; });
    }
    ~SmallMonitor() { TestEnvironment::runProgram("xrandr", {"--delmonitor", "pelloquin-small"}); }
    SmallMonitor(const SmallMonitor&) = delete;
    SmallMonitor& operator=(const SmallMonitor&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// What the screen shows of `area`, in the X server's pixels.
QImage shot(const QRect& area)
{
    return grabScreen().copy(area.translated(-QGuiApplication::primaryScreen()->virtualGeometry().topLeft()));
}

// How many rows of `area` differ between two pictures of the same size.
int changedRows(const QImage& before, const QImage& after, const QRect& area)
{
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++rows;
                break;
            }
    return rows;
}

}  // namespace

class TallMenusJourney : public JourneyTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The frame of the window of ours that `open` shows, taller than any
    // tooltip: the menu. Empty when none shows.
    QRect menuOpenedBy(const std::function<void()>& open)
    {
        QSet<QString> before;
        for (const Window& window : windowsOf(pid()))
            before.insert(window.id);
        open();
        QRect frame;
        TestEnvironment::waitFor([&] {
            for (const Window& window : windowsOf(pid()))
                if (!before.contains(window.id) && window.frame.height() > 200) {
                    frame = window.frame;
                    return true;
                }
            return false;
        }, 10s);
        return frame;
    }

    // The menu `open` shows lies on the screen, and End scrolls it to its
    // last item: the rows of its top quarter all move. (In columns, End only
    // lights the last item of the second column.) Opened again with no item
    // lit, Up shows it just as End did, and Down, once the scroll arrow has
    // taken it down, shows its top with the first item lit, just as Down on
    // opening does. Closes it.
    void expectOneScrollingColumn(const std::function<void()>& open, const QString& which)
    {
        SCOPED_TRACE(which.toStdString());
        const QRect frame = menuOpenedBy(open);
        ASSERT_FALSE(frame.isEmpty()) << "no menu opened";
        EXPECT_TRUE(smallScreen.contains(frame)) << "the menu runs off the screen: " << frame.x() << ", " << frame.y()
                                                 << ", " << frame.width() << " x " << frame.height();
        EXPECT_GE(frame.height(), smallScreen.height() * 3 / 4) << "the menu is not taller than the screen: nothing shown";
        const QImage opened = shot(frame);
        screenshot(which);
        pressKeys(QStringLiteral("End"));
        const QRect top(0, 0, frame.width(), frame.height() / 4);
        int moved = 0;
        const auto scrolledFrom = [&](const QImage& before) {
            return TestEnvironment::waitFor([&] {
                moved = changedRows(before, shot(frame), top);
                return moved >= top.height() * 3 / 5;
            }, 5s);
        };
        const bool scrolled = scrolledFrom(opened);
        screenshot(which + QStringLiteral("-end"));
        EXPECT_TRUE(scrolled) << "End did not scroll the menu: " << moved << " of its top " << top.height()
                              << " rows changed";
        const QImage atEnd = shot(frame);
        close(frame);

        // Up lights the last item, which stands past the scroll arrow: the
        // menu is to show its end as End does, not its top with that item
        // lit out of sight. The wait ends once the two pictures are the same.
        ASSERT_EQ(menuOpenedBy(open), frame) << "the menu opened elsewhere the second time";
        pressKeys(QStringLiteral("Up"));
        const bool upAsEnd = TestEnvironment::waitFor([&] { return shot(frame) == atEnd; });
        screenshot(which + QStringLiteral("-up"));
        EXPECT_TRUE(upAsEnd) << "Up did not show the last item lit as End does";
        close(frame);

        // Down on opening lights the first item at the menu's top; from a
        // menu scrolled to its end, with nothing lit, Down is to show the
        // same, not light that item out of sight above.
        ASSERT_EQ(menuOpenedBy(open), frame) << "the menu opened elsewhere the third time";
        pressKeys(QStringLiteral("Down"));
        QImage firstLit;
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return (firstLit = shot(frame)) != opened; }))
            << "Down on opening lit no item";
        // Resting on the bottom scroll arrow takes the menu to its end; the
        // pointer leaving the menu then leaves no item lit.
        xdotool({"mousemove", QString::number(frame.center().x()), QString::number(frame.bottom() - 2)});
        EXPECT_TRUE(scrolledFrom(firstLit)) << "the scroll arrow did not scroll the menu: " << moved << " of its top "
                                            << top.height() << " rows changed";
        const int outside = frame.left() > 40 ? frame.left() - 20 : frame.right() + 20;
        xdotool({"mousemove", QString::number(outside), QString::number(frame.center().y())});
        pressKeys(QStringLiteral("Down"));
        const bool downAsOnOpening = TestEnvironment::waitFor([&] { return shot(frame) == firstLit; });
        screenshot(which + QStringLiteral("-down"));
        EXPECT_TRUE(downAsOnOpening) << "Down did not show the first item lit at the menu's top";
        close(frame);
    }

    // Closes the open menu `frame` and waits until it has gone.
    void close(const QRect& frame)
    {
        pressKeys(QStringLiteral("Escape"));
        TestEnvironment::waitFor([&] {
            for (const Window& window : windowsOf(pid()))
                if (window.frame == frame)
                    return false;
            return true;
        });
    }
};

TEST_P(TallMenusJourney, StayOneColumnAndScrollAtTwiceTheSizeOnASmallScreen)
{
    SmallMonitor monitor;
    ASSERT_TRUE(monitor.ok()) << "xrandr could not make the small monitor";
    QJsonObject preferences = setUpDone();
    preferences.insert("AppLanguage", QString::fromLatin1(GetParam()));
    // Every optional tool in the capture's menu, as a user may choose.
    for (const char* tool : {"ShowTool_Magnify", "ShowTool_Filters", "ShowTool_Rulers", "ShowTool_ColorPicker", "ShowTool_GhostMode"})
        preferences.insert(QString::fromLatin1(tool), true);
    writePreferences(preferences);
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    startReadyProgram({}, scaled);

    const QRect area(200, 200, 400, 300);
    ASSERT_TRUE(pin(area));
    expectOneScrollingColumn([&] {
        xdotool({"mousemove", QString::number(area.center().x()), QString::number(area.center().y()), "click", "3"});
    }, QStringLiteral("capture-menu"));

    // The tray host sits beyond the monitor here, and a right-to-left menu
    // opens leftwards from a point on no screen, partly off the monitor: a
    // way this desktop is built, not one a user's tray is.
    if (QString::fromLatin1(GetParam()) != QLatin1String("ar")) {
        QPoint icon;
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(icon = trayIconCenter(pid())).isNull(); }));
        expectOneScrollingColumn([&] {
            xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "3"});
        }, QStringLiteral("tray-menu"));
    }

    // A new note, by its hotkey, and its menu on a right click inside it.
    QSet<QString> before;
    for (const Window& window : windowsOf(pid()))
        before.insert(window.id);
    pressKeys(QStringLiteral("super+j"));
    QRect note;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        for (const Window& window : windowsOf(pid()))
            if (!before.contains(window.id) && window.frame.width() > 100 && window.frame.height() > 100)
                return !(note = window.frame).isEmpty();
        return false;
    })) << "no note opened";
    expectOneScrollingColumn([&] {
        xdotool({"mousemove", QString::number(note.center().x()), QString::number(note.center().y()), "click", "3"});
    }, QStringLiteral("note-menu"));
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TallMenusJourney,
                         ::testing::Values("en", "ar", "zh-Hans", "fr", "de", "hi", "ja", "pt", "ru", "es"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString::fromLatin1(info.param).remove(QLatin1Char('-')).toStdString();
                         });
