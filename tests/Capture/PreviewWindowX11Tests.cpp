#include "Capture/ImagePreviewView.h"
#include "Capture/PreviewWindowController.h"
#include "Platform/Desktop.h"

#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QString windowState(const QWidget& window)
{
    return QString::fromUtf8(TestEnvironment::runProgram(
        QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_WM_STATE")}));
}

// Under PELLOQUIN_PREVIEW_SHOTS the screen is saved for a person to look at.
void saveScreenshot(const QString& name)
{
    const QString folder = qEnvironmentVariable("PELLOQUIN_PREVIEW_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        Journey::grabScreen().save(folder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace

TEST(PreviewWindowX11, ShowsTheImageOnTopWhereAskedAndClosingOnlyHidesIt)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    const Desktop& desktop = Desktop::shared();
    const std::optional<DesktopScreen> primary = desktop.primaryScreen();
    ASSERT_TRUE(primary);

    PreviewWindowController preview;
    QWidget* window = preview.window();
    EXPECT_EQ(window->size(), PreviewWindowController::defaultSize);
    EXPECT_FALSE(window->isVisible()) << "the window waits for show()";

    // A frame of a display stream: pixels, one per device pixel.
    const double ratio = window->devicePixelRatioF();
    QImage frame(int(200 * ratio), int(120 * ratio), QImage::Format_RGB32);
    frame.fill(QColor(0xd0, 0x30, 0x30));
    preview.setPreviewImage(frame);

    const GlobalPoint topLeft{120, primary->frame.maxY() - 90};
    preview.show(topLeft);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window->isActiveWindow(); }))
        << "the preview takes the keyboard focus";
    // The frame, decoration included, starts where asked.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window->frameGeometry().topLeft() == QPoint(120, 90); }))
        << window->frameGeometry().x() << "," << window->frameGeometry().y();
    EXPECT_TRUE(windowState(*window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

    const QRect client(window->mapToGlobal(QPoint(0, 0)), window->size());
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QImage screen = Journey::grabScreen();
        // The grab is in logical pixels, whatever the scale.
        const QPoint inside = client.topLeft() + QPoint(10, 10);
        const QPoint beyond = client.topLeft() + QPoint(260, 160);
        return screen.pixelColor(inside) == QColor(0xd0, 0x30, 0x30)
            && screen.pixelColor(beyond) == ImagePreviewView::backdropColor();
    }));
    saveScreenshot(QStringLiteral("preview-shown"));

    // The user closes it from the window manager (Alt+F4 under openbox):
    // the window goes, the controller keeps it for the next show.
    ASSERT_TRUE(Journey::pressKeys(QStringLiteral("alt+F4")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !window->isVisible(); }));
    EXPECT_EQ(preview.window(), window);
    preview.show(topLeft);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window->isVisible() && window->isActiveWindow(); }));
    preview.hide();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !window->isVisible(); }));
}
