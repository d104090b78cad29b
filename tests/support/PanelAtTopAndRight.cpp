/*
 * Starts one panel before the program's tests, holds them back until the work area shows both
 * reserved strips, and ends the panel after the last test.
 */
#include "support/PanelAtTopAndRight.h"

#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// Set once the panel runs, for the runs of the program its tests start.
const char* const runningVariable = "PELLOQUIN_TEST_PANEL_AT_TOP_AND_RIGHT";
}  // namespace

void PanelAtTopAndRight::SetUp()
{
    if (qEnvironmentVariableIsSet(runningVariable) || !TestEnvironment::hasX11Display())
        return;
    panel_ = std::make_unique<RealPanel>(RealPanel::Host::xfcePanel, RealPanel::Edges::topAndRight);
    QString why;
    ASSERT_TRUE(panel_->start(&why)) << why.toStdString();
    qputenv(runningVariable, "1");
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QRect area = XTools::workArea();
        // Qt gives the screen's width divided by the pixel ratio, so it is multiplied back to
        // device pixels: 960 at a ratio of 2 is 1920.
        const int width = int(screen->geometry().width() * screen->devicePixelRatio());
        return area.top() > 0 && area.left() == 0 && area.x() + area.width() < width;
    }, std::chrono::seconds(30))) << "the panel reserves no strip at the top and the right";
}

void PanelAtTopAndRight::TearDown()
{
    panel_.reset();
}
