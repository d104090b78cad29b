// A pinned capture's context menu on a real X desktop: xdotool right-clicks
// the capture and picks items the way a user does, xclip reads the clipboard.
#include "Annotation/CodableColor.h"
#include "Annotation/ToolManager.h"
#include "Capture/CaptureMetadata.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/Theme.h"
#include "Overlay/OverlayWindow.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "support/ScriptedSavePanel.h"
#include "UI/OverlayContextMenuInstruments.h"
#include "UI/TextSelectionOverlay.h"
#include "Utilities/SmartRestoreManager.h"
#include "support/RenderedText.h"
#include "support/CountingOverlayOwner.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QScreen>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include "support/CaptureMenuText.h"
#include "support/XTools.h"

namespace {

QString tr(const char* key)
{
    return LanguageManager::shared().string(key);
}

// The assertion is fatal only inside this helper: it returns from here, and the calling test
// carries on with the failure recorded.
void xdotool(const QStringList& arguments)
{
    ASSERT_TRUE(XTools::xdotool(arguments)) << arguments.join(' ').toStdString();
}

void clickAt(QPoint global, int button = 1)
{
    ASSERT_TRUE(XTools::clickAt(global, button));
}

using CaptureMenuText::lines;

QAction* itemTitled(const QMenu& menu, const QString& title)
{
    return CaptureMenuText::item(menu, title);
}

// Holds the pinned captures and where each was put, and gives the tests mouse-level steps: pin a
// capture, open its menu, choose an item. The steps go through the real pointer, so a capture must
// be exposed and a menu visible before the next click is sent.
class ContextMenuX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasX11Display());
        OverlayWindow::setInstruments(&OverlayContextMenuInstruments::shared());
        OverlayWindow::setTextSelectionViewFactory(TextSelectionOverlay::overlayViewFactory());
        OverlayWindow::setToolState(nullptr);
        // The tool manager and the settings are shared by the whole process, so a tool or setting
        // left by an earlier test would carry over without these resets.
        ToolManager::shared().setCurrentTool(std::nullopt);
        AppSettings::shared().setSmartRestoreEnabled(false);
    }
    void TearDown() override
    {
        // A test that stopped early may have left a menu open. It is closed while the capture it
        // was opened on still exists.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // The captures go before the instruments are taken away, so no capture of this test
        // outlives them.
        overlays.clear();
        OverlayWindow::setInstruments(nullptr);
        AppSettings::shared().setSmartRestoreEnabled(false);
    }

    // Pins `image` with its lower-left corner at global (x, y), y up.
    OverlayWindow* pin(const QImage& image, double x = 400, double y = 500)
    {
        auto overlay = std::make_unique<OverlayWindow>(image, CaptureMetadata(GlobalRect(x, y, image.width(), image.height()), 0));
        overlay->setOverlayDelegate(&owner);
        overlay->show();
        // The plain pointer is taken before the move. It stays good when the vector grows, since
        // only the owning pointers move and not the windows.
        OverlayWindow* shown = overlay.get();
        overlays.push_back(std::move(overlay));
        // Turns the lower-left corner with y up into Qt's top-left corner with y down. On a screen
        // 1080 high, a capture 200 high at y 500 has its top at 1080 - 500 - 200 = 380.
        placed[shown] = QPoint(int(x), QGuiApplication::primaryScreen()->geometry().height() - int(y) - image.height());
        // A click goes to whatever is on the screen at that point, so the capture has to be
        // exposed before a test may aim at it.
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return shown->windowHandle() && shown->windowHandle()->isExposed(); }));
        return shown;
    }
    OverlayWindow* pin() { return pin(TestEnvironment::patternImage(300, 200, 5)); }

    // Where a point of a widget on a capture is on the screen. Reckoned from
    // where the capture was put, since Qt may hear of the window manager's
    // frame before its final position and keep a stale origin.
    QPoint onScreen(const QWidget* widget, QPoint local) const
    {
        const QWidget* window = widget->window();
        // Windows that pin() did not place have no entry here and fall back to the origin Qt
        // reports for them.
        return placed.value(window, window->geometry().topLeft()) + widget->mapTo(window, local);
    }

    // Right-clicks the middle of the capture and returns the menu it opens.
    QMenu* openMenu(OverlayWindow* overlay)
    {
        // Button 3 is the right button. For a capture 300 by 200 placed at (400, 380), the centre
        // Qt gives is (149, 99), so the click lands at (549, 479).
        clickAt(onScreen(overlay, overlay->rect().center()), 3);
        QMenu* menu = nullptr;
        const bool opened = TestEnvironment::waitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        });
        EXPECT_TRUE(opened);
        // A menu that never showed gives null, which choose() turns into a test failure instead of
        // a crash.
        return opened ? menu : nullptr;
    }

    // Clicks the item called `title`; with `entry` it opens the item's
    // submenu by hovering and clicks that entry instead.
    void choose(QMenu* menu, const QString& title, const QString& entry = {})
    {
        ASSERT_TRUE(menu);
        QAction* item = itemTitled(*menu, title);
        ASSERT_TRUE(item) << title.toStdString();
        // An action's geometry is in the menu's own coordinates. Menus are not among the placed
        // captures, so Qt's own mapping is used for them.
        const QPoint centre = menu->mapToGlobal(menu->actionGeometry(item).center());
        if (entry.isEmpty()) {
            clickAt(centre);
            // Waits until no popup at all is left, which also covers an entry picked in a submenu,
            // where the parent menu has to close too. The next right-click then meets no open
            // menu.
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return !QApplication::activePopupWidget(); }));
            return;
        }
        // Moves the pointer without clicking, as hovering is what opens the submenu.
        xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())});
        QMenu* submenu = item->menu();
        ASSERT_TRUE(submenu);
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return submenu->isVisible(); }));
        // Called without an entry, this takes the plain click path above. Choosing the pen with
        // blue thus hovers over the pen item, then clicks blue in its submenu.
        choose(submenu, entry);
    }

    // Declared before the captures, so it is destroyed after them: they hold its address as their
    // delegate.
    CountingOverlayOwner owner;
    std::vector<std::unique_ptr<OverlayWindow>> overlays;
    QHash<const QWidget*, QPoint> placed;
};

TEST_F(ContextMenuX11Test, RightClickOpensTheMenuWithItsItemsInOrder)
{
    OverlayWindow* overlay = pin();
    QMenu* menu = openMenu(overlay);
    ASSERT_TRUE(menu);
    EXPECT_EQ(lines(*menu), CaptureMenuText::defaultLines());
    EXPECT_EQ(menu->geometry().topLeft(), onScreen(overlay, overlay->rect().center()));  // at the click

    // The guarded pointer turns null when the menu is deleted, so the wait below tells a deleted
    // menu from one that is merely hidden.
    QPointer<QMenu> shown(menu);
    xdotool({"key", "Escape"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return shown.isNull(); }));  // discarded once closed
    EXPECT_TRUE(overlay->isVisible());
}

TEST_F(ContextMenuX11Test, ToolColourAndSizeChoicesReachEveryCapture)
{
    OverlayWindow* a = pin();
    // The first capture spans x 400 to 700 and this one starts at 900, so they do not overlap and
    // each right-click reaches the one it is meant for.
    OverlayWindow* b = pin(TestEnvironment::patternImage(200, 150, 6), 900, 300);
    ToolManager& tools = ToolManager::shared();

    choose(openMenu(a), tr("tool_pen"), tr("color_blue"));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return tools.currentTool() == ToolType::pen; }));
    EXPECT_EQ(tools.penColor().hexString(), QString(Theme::Colors::blue));
    EXPECT_EQ(b->currentTool(), ToolType::pen);

    // This time the choice is made on the second capture and read back from the first, so the tool
    // is seen to travel both ways.
    choose(openMenu(b), tr("tool_highlighter"), tr("size_large"));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return tools.currentTool() == ToolType::highlighter; }));
    EXPECT_EQ(tools.highlighterSize(), 24);
    EXPECT_EQ(a->currentTool(), ToolType::highlighter);

    // Move is not a tool of its own here: choosing it leaves both captures with no current tool.
    choose(openMenu(a), tr("tool_move"));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !a->currentTool() && !b->currentTool(); }));
}

TEST_F(ContextMenuX11Test, SaveCopyLockHideAndCloseActOnThatCapture)
{
    const QImage image = TestEnvironment::patternImage(300, 200, 5);
    OverlayWindow* overlay = pin(image);
    OverlayWindow* other = pin(TestEnvironment::patternImage(200, 150, 6), 900, 300);

    choose(openMenu(overlay), tr("menu.copy.image"));
    QImage copied;
    // The clipboard is read by another process, so the read is repeated until it yields a PNG that
    // decodes.
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        copied = QImage::fromData(XTools::clipboard("image/png"), "PNG");
        return !copied.isNull();
    }));
    // Image equality also compares pixel formats. Bringing both sides to RGB32 leaves only the
    // colours to differ.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));

    QTemporaryDir folder;
    const QString path = folder.filePath("saved.png");
    ScriptedSavePanel panel;
    // The answer is set before the item is clicked, so it is ready when saving asks for a path.
    panel.answer({SavePanel::Response::ok, path});
    choose(openMenu(overlay), tr("save"));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return QFile::exists(path); }));
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));

    choose(openMenu(overlay), tr("menu.lock.screenshot"));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return overlay->isLocked(); }));
    EXPECT_FALSE(other->isLocked());
    // The next menu offers to unlock.
    QMenu* menu = openMenu(overlay);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(itemTitled(*menu, tr("menu.unlock.screenshot")));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !QApplication::activePopupWidget(); }));

    choose(openMenu(overlay), tr("menu.hide"));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !overlay->isVisible(); }));
    EXPECT_TRUE(other->isVisible());

    choose(openMenu(other), tr("menu.close"));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return owner.closes == 1; }));
}

TEST_F(ContextMenuX11Test, PinSubmenuListsARunningProgramAndPinsTheCaptureToIt)
{
    SmartRestoreManager::shared();  // watching the desktop before anything is activated
    AppSettings::shared().setSmartRestoreEnabled(true);
    QProcess program;
    program.start("xmessage", {"-geometry", "+50+50", "another program"});
    ASSERT_TRUE(program.waitForStarted());
    // A second program, to come to the front later.
    QProcess other;
    other.setStandardOutputFile(QProcess::nullDevice());
    other.start("xev", {"-name", "frontmost-other", "-geometry", "200x200+1200+50"});
    QByteArray otherID;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        otherID = TestEnvironment::runProgram("xdotool", {"search", "--onlyvisible", "--name", "frontmost-other"}).trimmed();
        // The search prints one window ID on each line. A line break left after trimming means
        // several matches, and the commands below need exactly one.
        return !otherID.isEmpty() && !otherID.contains('\n');
    }));
    // Sets both parts of the window's class, as the submenu is searched for the entry "Xev"
    // further down.
    xdotool({"set_window", "--class", "Xev", "--classname", "xev", QString::fromLatin1(otherID)});
    // The user comes from the message window: pinning there keeps the capture shown.
    QByteArray messageID;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        messageID = TestEnvironment::runProgram("xdotool", {"search", "--onlyvisible", "--class", "Xmessage"}).trimmed();
        return !messageID.isEmpty() && !messageID.contains('\n');
    }));
    // With --sync the command returns only once the window is active, so the message window is in
    // front before the capture is pinned.
    xdotool({"windowactivate", "--sync", QString::fromLatin1(messageID)});
    OverlayWindow* overlay = pin();

    QMenu* menu = nullptr;
    // The program's window may take a moment to reach the window manager's list.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        // Each try opens a fresh menu and closes it if either program is missing. The successful
        // try leaves its menu open for choose() below. A menu that fails to open at all is
        // recorded as a failure by openMenu(), even if a later try succeeds.
        menu = openMenu(overlay);
        QAction* item = menu ? itemTitled(*menu, tr("menu.pin.to.app")) : nullptr;
        QMenu* pins = item ? item->menu() : nullptr;
        if (pins && itemTitled(*pins, "Xmessage") && itemTitled(*pins, "Xev"))
            return true;
        if (menu)
            menu->close();
        return false;
    }, std::chrono::seconds(10)));
    choose(menu, tr("menu.pin.to.app"), "Xmessage");
    // The whole set is compared, so a pin to any further program would fail too.
    EXPECT_TRUE(TestEnvironment::waitFor(
        [&] { return SmartRestoreManager::shared().getPinnedApps(overlay->metadata().id) == QSet<QString>{"Xmessage"}; }));
    EXPECT_TRUE(overlay->isVisible());

    // Another application comes to the front: the pinned capture steps aside.
    xdotool({"windowactivate", "--sync", QString::fromLatin1(otherID)});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !overlay->isVisible(); }));

    // The manager is shared and outlives this test, so the pins are removed by hand.
    SmartRestoreManager::shared().clearPins(overlay->metadata().id);
    for (QProcess* p : {&program, &other}) {
        p->kill();
        // Waits for the killed program to end before its QProcess goes out of scope.
        p->waitForFinished();
    }
}

TEST_F(ContextMenuX11Test, TextRecognitionFromTheMenuSelectsAndCopiesTheCapturesText)
{
    const QImage page = RenderedText::render(QSize(640, 240), {{"Pinned captures keep text", 28, 30, 80},
                                                               {"Second line 2048", 28, 30, 170}});
    OverlayWindow* overlay = pin(page, 300, 400);
    choose(openMenu(overlay), tr("menu.ocr"));
    TextSelectionOverlay* view = nullptr;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        view = qobject_cast<TextSelectionOverlay*>(overlay->textSelectionView());
        // The view can be visible before recognition is done, and its regions are only counted
        // after that.
        return view && view->isVisible() && view->isRecognitionFinished();
    }, std::chrono::seconds(20)));
    ASSERT_EQ(view->textRegions().size(), 2);

    QPushButton* selectAll = view->selectAllButton();
    QPushButton* copy = view->copyButton();
    ASSERT_TRUE(selectAll && copy);
    clickAt(onScreen(selectAll, selectAll->rect().center()));
    // One line break in the selection means both lines are in it: two lines joined make one break.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return view->getSelectedText().count('\n') == 1; }));
    clickAt(onScreen(copy, copy->rect().center()));

    // Copying also ends text selection: the capture gives up its view, so the view and button
    // pointers are not used after this point.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !overlay->textSelectionView(); }));
    EXPECT_EQ(QString::fromUtf8(XTools::clipboard("UTF8_STRING")), "Pinned captures keep text\nSecond line 2048");
}

}  // namespace
