// The capture's context menu in the running program: a right click on a pinned
// capture opens it, and its commands reach that capture.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>

using namespace Journey;

namespace {

class ContextMenuJourney : public JourneyTest {};

}  // namespace

// Copy from the menu puts exactly the capture on the clipboard; Hide takes the
// capture off the screen.
TEST_F(ContextMenuJourney, CopyAndHideFromTheCapturesMenu)
{
    const QImage pattern = TestEnvironment::patternImage(400, 300, 9);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QRect area(330, 270, 240, 180);
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, pattern, area));

    QRect menu = openMenuOver(area);
    ASSERT_FALSE(menu.isEmpty()) << "no menu opened on the capture";
    screenshot(QStringLiteral("menu"));
    ASSERT_TRUE(clickMenuItem(menu, QStringLiteral("Copy Image"))) << "no Copy Image item in the menu";
    QImage copied;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s))
        << "the clipboard holds no image after Copy";
    ASSERT_EQ(copied.size(), area.size());
    EXPECT_EQ(mismatches(copied, copied.rect(), pattern, wallpaper.pos() - area.topLeft()), 0);

    menu = openMenuOver(area);
    ASSERT_FALSE(menu.isEmpty()) << "no menu opened on the capture a second time";
    ASSERT_TRUE(clickMenuItem(menu, QStringLiteral("Hide"))) << "no Hide item in the menu";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); })) << "Hide left the capture up";
    screenshot(QStringLiteral("hidden"));

    // Hidden, not closed: the tray offers it back, and back it comes unchanged.
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Unhide All Pelloquins"), &why)) << why.toStdString();
    EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos())) << "the hidden capture did not come back";
    EXPECT_EQ(logCount(QStringLiteral("Overlay closed")), 0);
    screenshot(QStringLiteral("unhidden"));
}

// Share → Email where the desktop's mail program fails (xdg-email answers
// as it does with none set up): the capture went to it, and the user is
// told that no mail program took the image, in the share's own alert with
// one button; not the crash offer's, which speaks of a support address.
TEST_F(ContextMenuJourney, ShareByEmailWithoutAMailProgramSaysNoMailProgramTookTheImage)
{
    const QString recordFile = profilePath() + QStringLiteral("/xdg-email.args");
    installFakeProgram(QStringLiteral("xdg-email"),
                       QStringLiteral("printf '%s\\0' \"$@\" > '%1'; echo 'xdg-email: no method available' >&2; exit 3").arg(recordFile));
    const QImage pattern = TestEnvironment::patternImage(400, 300, 4);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QRect area(330, 270, 240, 180);
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, pattern, area));

    const QList<Window> before = windowsOf(pid());
    QString why;
    ASSERT_TRUE(chooseFromCaptureMenu(area, QStringLiteral("Share"), &why)) << why.toStdString();
    // The share menu opens under the capture's lower edge.
    QRect shareMenu;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        for (const Window& window : windowsOf(pid()))
            if (std::none_of(before.begin(), before.end(), [&](const Window& old) { return old.id == window.id; }) &&
                std::abs(window.frame.top() - (area.bottom() + 1)) < 20 && std::abs(window.frame.left() - area.left()) < 20) {
                shareMenu = window.frame;
                return true;
            }
        return false;
    }, 10s)) << "no share menu under the capture";
    screenshot(QStringLiteral("share-menu"));
    // Its one item, Email.
    ASSERT_TRUE(xdotool({"mousemove", QString::number(shareMenu.center().x()), QString::number(shareMenu.center().y()), "click", "1"}));

    const QString title = QStringLiteral("No Email Program Could Take the Image");
    ASSERT_TRUE(waitForWindowNamed(title)) << "no alert that the mail program failed";
    screenshot(QStringLiteral("no-mail-program"));
    QFile record(recordFile);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly)) << "xdg-email was not started";
    const QStringList arguments = QString::fromUtf8(record.readAll()).split(QChar(0), Qt::SkipEmptyParts);
    const qsizetype attach = arguments.indexOf(QStringLiteral("--attach"));
    ASSERT_GE(attach, 0) << arguments.join(' ').toStdString();
    EXPECT_TRUE(QImage(arguments.value(attach + 1)).size() == area.size()) << "the capture was not attached";
    EXPECT_TRUE(windowsNamed(QStringLiteral("No Email Client Found")).isEmpty()) << "the crash offer's alert showed";

    const QList<Window> alerts = windowsNamed(title);
    ASSERT_EQ(alerts.size(), 1);
    const QString shown = textOnScreen(alerts.first().frame).simplified();
    EXPECT_FALSE(shown.contains(QStringLiteral("support"), Qt::CaseInsensitive)) << shown.toStdString();
    EXPECT_FALSE(findButtonOnScreen(alerts.first().frame, QStringLiteral("OK")).isEmpty()) << shown.toStdString();
    EXPECT_TRUE(findButtonOnScreen(alerts.first().frame, QStringLiteral("Copy Email Address")).isEmpty());
    activateWindowNamed(title);
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(title).isEmpty(); })) << "OK left the alert up";
}
