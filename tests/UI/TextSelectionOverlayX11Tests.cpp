// The floating toolbar of a narrow capture on a real desktop: it follows the
// capture window, its buttons answer the pointer, and it goes with the view.
#include "Platform/Desktop.h"
#include "Platform/WorkspacePresence.h"
#include "support/FakeTextRecognizer.h"
#include "support/RecordingUrlOpener.h"
#include "UI/TextSelectionOverlay.h"
#include "support/TestEnvironment.h"

#include <QThreadPool>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

bool near(const GlobalRect& a, const GlobalRect& b)
{
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.width - b.width) <= 1
        && std::abs(a.height - b.height) <= 1;
}

}  // namespace

TEST(TextSelectionToolbarPanel, FollowsTheCaptureWindowAndClosesWithTheView)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    FakeTextRecognizer recognizer({{RecognizedLine{QStringLiteral("hello"), QRectF(0.1, 0.4, 0.5, 0.2), 90}}, {}});
    RecordingUrlOpener opener;
    QStringList copied;

    QWidget host(nullptr, Qt::FramelessWindowHint);
    Desktop::shared().setFrame(&host, GlobalRect(300, 500, 300, 200));
    host.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));

    auto* view = new TextSelectionOverlay(host.rect(), QImage(300, 200, QImage::Format_RGB32),
                                          [&](const QString& text) { copied.append(text); }, nullptr, &host,
                                          {&recognizer, &opener});
    view->show();
    QPointer<QWidget> panel = view->toolbarWindow();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return view->isRecognitionFinished(); }));

    // Under the window (centred, 10 points below it), and under it again
    // after a move.
    const QSize size = view->toolbarContentSize();
    const double w = size.width(), h = size.height();
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return near(Desktop::shared().frame(panel), GlobalRect(450 - w / 2, 500 - 10 - h, w, h));
    }));
    Desktop::shared().setFrame(&host, GlobalRect(500, 400, 300, 200));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return near(Desktop::shared().frame(panel), GlobalRect(650 - w / 2, 400 - 10 - h, w, h));
    }));
    // Near the bottom of the screen it sits above the window.
    Desktop::shared().setFrame(&host, GlobalRect(500, 60, 300, 200));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return near(Desktop::shared().frame(panel), GlobalRect(650 - w / 2, 270, w, h));
    }));

    // Its buttons work without taking the focus: Select All, then Copy. The
    // pointer goes where the X server has put the panel, which on a busy
    // machine can lag behind the last move.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));
    const QByteArray placed = QStringLiteral("Position: %1,%2").arg(panel->x()).arg(panel->y()).toUtf8();
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        return TestEnvironment::runProgram(QStringLiteral("xdotool"),
                                           {QStringLiteral("getwindowgeometry"), QString::number(panel->winId())})
            .contains(placed);
    })) << placed.toStdString();
    const auto clickButton = [&](QWidget* button) {
        const QPoint centre = button->mapToGlobal(button->rect().center());
        bool ok = false;
        TestEnvironment::runProgram(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove"), QString::number(centre.x()),
                                     QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")},
                                    &ok);
        return ok;
    };
    ASSERT_TRUE(clickButton(view->selectAllButton()));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return view->textRegions().value(0).isSelected; }));
    ASSERT_TRUE(clickButton(view->copyButton()));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return copied == QStringList{QStringLiteral("hello")}; }));

    // Taking the view away closes the panel.
    delete view;
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return panel.isNull() || !panel->isVisible(); }));
    QThreadPool::globalInstance()->waitForDone();
}

// The floating toolbar is on the workspaces its capture is on: on every one
// for a capture that follows the user, on the capture's own for one kept on
// its workspace, so a switch never leaves it behind or shows it alone.
TEST(TextSelectionToolbarPanel, IsOnTheWorkspacesOfItsCapture)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    bool ok = false;
    TestEnvironment::runProgram(QStringLiteral("xdotool"), {QStringLiteral("set_num_desktops"), QStringLiteral("2")}, &ok);
    ASSERT_TRUE(ok);
    const auto desktopOf = [](const QWidget& window) {
        return TestEnvironment::runProgram(QStringLiteral("xprop"),
                                           {QStringLiteral("-id"), QString::number(window.winId()),
                                            QStringLiteral("_NET_WM_DESKTOP")});
    };
    for (const bool everyWorkspace : {true, false}) {
        FakeTextRecognizer recognizer({{}, {}});
        QWidget host(nullptr, Qt::FramelessWindowHint);
        Desktop::shared().setFrame(&host, GlobalRect(300, 500, 300, 200));
        host.show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
        WorkspacePresence::shared().setOnAllWorkspaces(host.windowHandle(), everyWorkspace);
        const QByteArray hostDesktop = everyWorkspace ? "= 4294967295" : "= 0";
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return desktopOf(host).contains(hostDesktop); }))
            << desktopOf(host).toStdString();

        auto* view = new TextSelectionOverlay(host.rect(), QImage(300, 200, QImage::Format_RGB32), nullptr, nullptr,
                                              &host, {&recognizer, nullptr});
        view->show();
        QPointer<QWidget> panel = view->toolbarWindow();
        ASSERT_TRUE(panel);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return desktopOf(*panel).contains(hostDesktop); }))
            << everyWorkspace << ": " << desktopOf(*panel).toStdString();
        delete view;
        QThreadPool::globalInstance()->waitForDone();
    }
}
