// The tray icon clicked the way a hand often clicks it: the button goes down
// in the same instant as the pointer arrives on the icon, with no rest on it
// first. The menu opens under the pointer, and the release that follows at
// once lands on it: the menu stays open for the item the user came for.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

using namespace Journey;
using namespace std::chrono_literals;

namespace {
class TrayClickJourney : public JourneyTest {};
}  // namespace

TEST_F(TrayClickJourney, AClickThatComesWithThePointerOpensTheMenuForGood)
{
    writePreferences(setUpDone());
    startReadyProgram();
    QPoint icon;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(icon = trayIconCenter(pid())).isNull(); }, 10s)) << "no tray icon";
    QStringList shownBefore;
    for (const Window& window : windowsOf(pid()))
        shownBefore << window.id;
    const auto menuFrame = [&] {
        for (const Window& window : windowsOf(pid()))
            if (!shownBefore.contains(window.id) && window.frame.height() > 150)
                return window.frame;
        return QRect();
    };
    // Either button opens the menu; the pointer comes from the screen's
    // middle, from below the icon and from beside it.
    const QList<QPoint> startingPoints{{900, 500}, icon + QPoint(0, 300), icon - QPoint(300, 0)};
    for (const char* button : {"1", "3"}) {
        for (const QPoint from : startingPoints) {
            SCOPED_TRACE(QStringLiteral("button %1 from %2,%3").arg(QLatin1String(button)).arg(from.x()).arg(from.y()).toStdString());
            ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())}));
            ASSERT_TRUE(xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", button}));
            QRect menu;
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(menu = menuFrame()).isEmpty(); })) << "the menu did not open";
            // Still open once the pointer, moved after the release, lights an
            // item: the menu has handled the release by then.
            const QPoint item(menu.center().x(), menu.top() + menu.height() / 3);
            const QRect row(menu.left() + 4, item.y() - 3, menu.width() - 8, 7);
            // The row as painted, before the pointer comes: the same twice running.
            QImage unlit;
            ASSERT_TRUE(TestEnvironment::waitFor([&] {
                const QImage now = grabScreen().copy(row);
                const bool painted = now == unlit;
                unlit = now;
                return painted;
            }));
            ASSERT_TRUE(xdotool({"mousemove", QString::number(item.x()), QString::number(item.y())}));
            const bool lit = TestEnvironment::waitFor([&] { return grabScreen().copy(row) != unlit; }, 10s);
            screenshot(QStringLiteral("menu-button%1").arg(QLatin1String(button)));
            EXPECT_TRUE(lit && !menuFrame().isEmpty()) << "the menu closed again on the release";
            pressKeys(QStringLiteral("Escape"));
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return menuFrame().isEmpty(); })) << "Escape left the menu open";
        }
    }
}
