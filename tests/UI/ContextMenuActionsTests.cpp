// What the commands of a capture's context menu do, run on real capture
// windows (offscreen) with the application-wide tool state.
#include "UI/ContextMenuBuilder.h"

#include "Annotation/CodableColor.h"
#include "Annotation/ToolManager.h"
#include "Capture/CaptureMetadata.h"
#include "Core/AppSettings.h"
#include "Core/AuditLogger.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/Theme.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "Platform/CompositorDetector.h"
#include "Platform/Desktop.h"
#include "support/FakeTextRecognizer.h"
#include "Platform/KeyboardState.h"
#include "Platform/MailComposer.h"
#include "Platform/PreferencesStore.h"
#include "support/ScriptedAlert.h"
#include "Platform/SoundPlayer.h"
#include "UI/TextSelectionOverlay.h"
#include "Utilities/MDMManager.h"
#include "Utilities/SmartRestoreManager.h"
#include "support/TestEnvironment.h"
#include "support/FakeCompositorDetector.h"
#include "support/FakeKeyboardState.h"
#include "support/RecordingMailComposer.h"
#include "support/RecordingSoundPlayer.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Stands in for the owner of the captures. A close command only asks this delegate, so the test
// checks the recorded request while the window stays alive in the fixture. The other callbacks are
// empty because nothing here asserts on them.
class CloseRecorder : public OverlayWindowDelegate {
public:
    // Borrowed pointers, kept for comparison only; the windows belong to the fixture's overlays
    // list.
    QList<OverlayWindow*> closeRequests;
    void overlayWindowDidRequestClose(OverlayWindow* overlay) override { closeRequests << overlay; }
    void overlayWindowDidRequestNewCapture(OverlayWindow*) override {}
    void overlayWindowDidMove(OverlayWindow*, GlobalPoint) override {}
    void overlayWindowDidStartDrag(OverlayWindow*) override {}
    void overlayWindowWasTouched(OverlayWindow*) override {}
};

// Reads a whole log as UTF-8. A file that cannot be opened gives a null string, so a later
// contains() reports false instead of stopping the test.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Gives each test real windows on one fake screen. Tool state, settings and preferences are shared
// by the whole process, so the constructor puts the values these tests depend on back to a known
// start: no tool, red pen of width 4, highlighter of width 18.
class ContextMenuActionsTest : public ::testing::Test {
protected:
    ContextMenuActionsTest()
    {
        Desktop::QtScreen screen;
        // The same display id goes into the metadata made by pin(), so the captures name a screen
        // that this desktop has.
        screen.displayID = 7;
        screen.geometry = QRectF(0, 0, 1920, 1080);
        screen.devicePixelRatio = 1.0;
        screen.name = QStringLiteral("fake");
        desktop = std::make_unique<Desktop>(QList<Desktop::QtScreen>{screen});
        OverlayWindow::setToolState(nullptr);  // the application-wide ToolManager
        OverlayWindow::setTextSelectionViewFactory(TextSelectionOverlay::overlayViewFactory());
        ToolManager& tools = ToolManager::shared();
        tools.setCurrentTool(std::nullopt);
        // Red is the reference colour: blue then counts as another colour, and the test of
        // ill-shaped items can tell that the pen colour was left alone.
        tools.setPenColor(CodableColor::fromHex(Theme::Colors::red));
        tools.setPenSizeValue(4);
        tools.setHighlighterSizeValue(18);
        tools.setTextColorSelected(false);
        // The shared players now point at members of this fixture, so the destructor has to take
        // them out again before those members die.
        SoundPlayer::setShared(&sounds);
        MailComposer::setShared(&mail);
        AppSettings::shared().setPlaySoundsEnabled(true);
        // Removed here and again in the destructor, so a refusal set by the text selection test
        // cannot leak into a neighbour, even when an assertion ends that test early.
        PreferencesStore::shared().removeObject(MDMManager::mirroredKey(MDMManager::Keys::disableOCR));
    }
    ~ContextMenuActionsTest() override
    {
        // The windows go first, while the sound and mail recorders are still installed and the
        // fakes whose addresses they were given still exist.
        overlays.clear();
        SoundPlayer::setShared(nullptr);
        MailComposer::setShared(nullptr);
        PreferencesStore::shared().removeObject(MDMManager::mirroredKey(MDMManager::Keys::disableOCR));
    }

    // Creates and shows one capture; the pointer stays valid until the fixture is destroyed. The
    // metadata rectangle takes its size from the image, so the default gives 200 by 100 and a null
    // image gives 0 by 0.
    OverlayWindow* pin(QImage image = TestEnvironment::patternImage(200, 100))
    {
        auto overlay = std::make_unique<OverlayWindow>(
            image, CaptureMetadata(GlobalRect(100, 100, image.width(), image.height()), 7),
            OverlayWindow::Environment{desktop.get(), &keyboard, &compositor, &recognizer});
        overlay->setOverlayDelegate(&owner);
        overlay->show();
        overlays.push_back(std::move(overlay));
        return overlays.back().get();
    }

    // Runs a command as a chosen menu item would, without building a menu. The C++ type of the
    // value matters, not just its number: 19.0 is a text size, while the int 2 is refused for the
    // same selector.
    static void send(const char* selector, OverlayWindow* overlay, ContextMenuItemData::Value value = {})
    {
        ContextMenuBuilder::perform(QString::fromLatin1(selector), ContextMenuItemData{overlay, std::move(value)});
    }

    // One entry for each capture in the order of pin() calls, so a tool that reached only some
    // windows shows up as a list with unequal entries.
    QList<std::optional<ToolType>> toolsOfAll() const
    {
        QList<std::optional<ToolType>> out;
        for (const auto& overlay : overlays)
            out << overlay->currentTool();
        return out;
    }

    // Log writes are finished in the background, so both readers wait for the pending ones;
    // reading the file at once could miss the line under test.
    QString auditLog()
    {
        AuditLogger::shared().waitForPendingWrites();
        return fileText(AuditLogger::shared().logPath());
    }
    QString log()
    {
        Logger::shared().waitForPendingWrites();
        return fileText(Logger::shared().getLogFileURL());
    }

    std::unique_ptr<Desktop> desktop;
    FakeKeyboardState keyboard;
    FakeCompositorDetector compositor{false};
    FakeTextRecognizer recognizer;
    CloseRecorder owner;
    RecordingSoundPlayer sounds;
    RecordingMailComposer mail;
    // Declared last because members are destroyed in reverse order: the windows would then still
    // go before the fakes they point to.
    std::vector<std::unique_ptr<OverlayWindow>> overlays;
};

using Tool = std::optional<ToolType>;

TEST_F(ContextMenuActionsTest, AColourOfTheActiveToolTurnsItOffEverywhereAnotherColourSelectsIt)
{
    OverlayWindow* a = pin();
    pin();
    pin();
    const QString red = Theme::Colors::red;

    // No tool is active yet, so the colour selects the pen. The command goes to one capture, but
    // all three and the shared ToolManager must report it.
    send("setPenColor:", a, QString(Theme::Colors::blue));
    EXPECT_EQ(toolsOfAll(), QList<Tool>(3, ToolType::pen));
    EXPECT_EQ(ToolManager::shared().currentTool(), ToolType::pen);
    EXPECT_EQ(ToolManager::shared().penColor().hexString(), QString(Theme::Colors::blue));

    send("setPenColor:", a, red);  // another colour keeps the pen
    EXPECT_EQ(toolsOfAll(), QList<Tool>(3, ToolType::pen));
    send("setPenColor:", a, red);  // the same colour turns it off on every capture
    EXPECT_EQ(toolsOfAll(), QList<Tool>(3, std::nullopt));
    EXPECT_EQ(ToolManager::shared().currentTool(), std::nullopt);
    // The count in the log line is the number of open captures, three here, and "none" is how the
    // cleared tool is written.
    EXPECT_TRUE(log().contains("Tool none synced to 3 overlays"));

    // The rule looks at the active tool, not only at the colour.
    send("setHighlighterColor:", a, QString(Theme::Colors::yellow));
    // The pen colour has been red since before the highlighter was chosen. Were colour alone
    // compared, this would switch the tool off; since the highlighter is active, it selects the
    // pen.
    send("setPenColor:", a, red);
    EXPECT_EQ(toolsOfAll(), QList<Tool>(3, ToolType::pen));
    EXPECT_TRUE(log().contains("Tool pen synced to 3 overlays"));
}

// Walks a table through the two size commands. Choosing the size already in use turns the active
// tool off, and any other listed size is stored and keeps or selects the tool.
TEST_F(ContextMenuActionsTest, SizeEntriesFollowTheirMatchingRules)
{
    OverlayWindow* a = pin();
    ToolManager& tools = ToolManager::shared();
    struct Case {
        const char* selector;
        Tool activeBefore;
        double sizeBefore;
        // Position in the size list, not a width: for the pen, 1 means 4 and 2 means 8; for the
        // highlighter, 1 means 18.
        int index;
        Tool toolAfter;
        double sizeAfter;
    };
    // The two tools match differently. A pen at 4.05 does not match 4, so it stays on and becomes
    // 4. A highlighter at 18.05 does match 18, so it goes off and keeps 18.05, while 18.1 is
    // already too far away and is set to 18.
    const Case cases[] = {
        {"setPenSize:", ToolType::pen, 4, 1, std::nullopt, 4},     // the current width turns the pen off
        {"setPenSize:", ToolType::pen, 4, 2, ToolType::pen, 8},    // another width keeps it
        {"setPenSize:", ToolType::pen, 4.05, 1, ToolType::pen, 4}, // 4.05 matches no entry
        {"setPenSize:", std::nullopt, 4, 1, ToolType::pen, 4},     // inactive: selects the pen
        {"setPenSize:", ToolType::pen, 2, 7, ToolType::pen, 2},    // outside the list: width unchanged
        {"setHighlighterSize:", ToolType::highlighter, 18.05, 1, std::nullopt, 18.05},  // within 0.1
        {"setHighlighterSize:", ToolType::highlighter, 18.1, 1, ToolType::highlighter, 18},
    };
    for (const Case& c : cases) {
        const bool pen = QString(c.selector) == "setPenSize:";
        // Each case sets its own starting size and tool, so no row depends on what the row before
        // left behind.
        pen ? tools.setPenSizeValue(c.sizeBefore) : tools.setHighlighterSizeValue(c.sizeBefore);
        a->setCurrentTool(c.activeBefore);
        send(c.selector, a, c.index);
        EXPECT_EQ(a->currentTool(), c.toolAfter) << c.selector << " " << c.sizeBefore << " " << c.index;
        EXPECT_DOUBLE_EQ(pen ? tools.penSize() : tools.highlighterSize(), c.sizeAfter) << c.selector << " " << c.index;
    }
}

TEST_F(ContextMenuActionsTest, TextSizeBlurLevelAndTextColourKeepTheirToolAndStoreTheirValues)
{
    OverlayWindow* a = pin();
    OverlayWindow* b = pin();
    ToolManager& tools = ToolManager::shared();

    send("setTextSize:", a, 19.0);
    EXPECT_EQ(tools.textSize(), 19.0);
    // The pen would go off when its current size is chosen again; text must not. The check reads
    // the other capture, which also shows that the tool was passed on.
    send("setTextSize:", a, 19.0);  // no turning off
    EXPECT_EQ(b->currentTool(), ToolType::text);

    send("setTextColor:", a, QString(Theme::Colors::green));
    EXPECT_EQ(tools.textColor().hexString(), QString(Theme::Colors::green));
    EXPECT_TRUE(tools.textColorSelected());
    EXPECT_EQ(b->currentTool(), ToolType::text);

    // Two levels in a row: the second must keep blur active and replace intensity and opacity
    // together, from 15 and 0.5 to 22 and 0.75.
    send("setBlurLevel:", a, ContextMenuItemData::BlurLevel{15, 0.5});
    send("setBlurLevel:", a, ContextMenuItemData::BlurLevel{22, 0.75});
    EXPECT_EQ(b->currentTool(), ToolType::blur);
    EXPECT_EQ(tools.blurIntensity(), 22);
    EXPECT_EQ(tools.blurOpacity(), 0.75);

    send("calculateEraserAction:", a);
    EXPECT_EQ(toolsOfAll(), QList<Tool>(2, ToolType::eraser));
    // The eraser is a toggle, and the second command comes from the other capture: it finds the
    // eraser already active there and clears it on both.
    send("calculateEraserAction:", b);
    EXPECT_EQ(toolsOfAll(), QList<Tool>(2, std::nullopt));

    // The pen is switched on first so that selectNoTool: has something to clear.
    send("setPenColor:", a, QString(Theme::Colors::blue));
    send("selectNoTool:", b);
    EXPECT_EQ(toolsOfAll(), QList<Tool>(2, std::nullopt));
}

// A command runs only when the item's value has the type that command takes and its capture is
// present. The state is checked once after all attempts, so it must still equal the fixture's
// start.
TEST_F(ContextMenuActionsTest, ItemsOfAnotherShapeOrWithoutTheirCaptureDoNothing)
{
    OverlayWindow* a = pin();
    const struct {
        const char* selector;
        // Each value is wrong for its selector by type: an int for a colour, a string for a size,
        // a lone double for the blur pair, and a value on toggles that take none.
        ContextMenuItemData::Value value;
    } cases[] = {
        {"setPenColor:", 3},
        {"setPenSize:", QString("#FF0000")},
        {"setTextSize:", 2},
        {"setBlurLevel:", 0.5},
        {"toggleLockScreenshot:", 1.0},
        {"setOpacity:", QString("0.5")},
        {"togglePin:", 4},
        {"calculateEraserAction:", QString("x")},
        {"noSuchCommand:", {}},
    };
    for (const auto& c : cases)
        send(c.selector, a, c.value);
    // With no capture the command must return before it touches the window or the shared tool
    // state; the valid blue value would otherwise change the pen.
    send("toggleLockScreenshot:", nullptr);
    send("setPenColor:", nullptr, QString(Theme::Colors::blue));

    EXPECT_EQ(a->currentTool(), std::nullopt);
    EXPECT_FALSE(a->isLocked());
    EXPECT_EQ(a->windowOpacity(), 1.0);
    EXPECT_EQ(ToolManager::shared().penColor().hexString(), QString(Theme::Colors::red));
    EXPECT_FALSE(SmartRestoreManager::shared().isPinned(a->metadata().id));
    // A lock that got through would have played a sound, so the empty list backs up the isLocked()
    // check.
    EXPECT_TRUE(sounds.played.isEmpty());
}

TEST_F(ContextMenuActionsTest, CaptureCommandsActOnThatCaptureOnly)
{
    OverlayWindow* a = pin();
    OverlayWindow* b = pin();
    // Switched off so that the one recorded sound proves locking ignores this setting. The next
    // fixture switches it on again.
    AppSettings::shared().setPlaySoundsEnabled(false);

    send("toggleLockScreenshot:", a);  // heard even with sounds off
    EXPECT_TRUE(a->isLocked());
    send("toggleLockScreenshot:", a);  // unlocking is silent
    EXPECT_FALSE(a->isLocked());
    EXPECT_EQ(sounds.played, QStringList{"Tink"});

    // All four changes go to the first capture with values away from the defaults; the second must
    // still show the defaults, unlike the tool commands, which reach every capture.
    send("toggleLockToDisplay:", a);
    send("setOpacity:", a, 0.4);
    send("toggleGrayscale:", a);
    send("setZoom:", a, 2.0);
    EXPECT_TRUE(a->lockToDisplay());
    // Compared with a tolerance because the window system layer may hold opacity in coarser steps
    // than a double.
    EXPECT_NEAR(a->windowOpacity(), 0.4, 0.01);
    EXPECT_TRUE(a->isGrayscale());
    EXPECT_EQ(a->metadata().zoom, 2.0);
    EXPECT_FALSE(b->lockToDisplay());
    EXPECT_EQ(b->windowOpacity(), 1.0);
    EXPECT_FALSE(b->isGrayscale());
    EXPECT_EQ(b->metadata().zoom, 1.0);

    send("toggleGhostMode:", b);
    EXPECT_TRUE(b->isGhostMode());
    EXPECT_FALSE(a->isGhostMode());

    send("hideScreenshot:", a);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());

    send("closeScreenshot:", b);
    EXPECT_EQ(owner.closeRequests, QList<OverlayWindow*>{b});
}

TEST_F(ContextMenuActionsTest, CopyConfirmsAndAuditsOnlyACopyThatReachedTheClipboard)
{
    OverlayWindow* a = pin();
    send("copyImage:", a);
    // The copy finishes after the command returns, so the clipboard is polled. Everything below
    // depends on the image having arrived, hence ASSERT. The data pointer may be null while
    // waiting.
    ASSERT_TRUE(TestEnvironment::waitFor([] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && data->hasImage();
    }));
    // Waited for separately, since the sound need not have played at the moment the image appears.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return sounds.played == QStringList{"Glass"}; }));
    EXPECT_TRUE(a->overlayView()->findChild<QLabel*>("CopiedToast"));
    EXPECT_TRUE(auditLog().contains("[COPY] [ID:" + AuditLogger::idText(a->metadata().id)
                                    + "] Screenshot copied to clipboard"));

    // An image that cannot be flattened never reaches the clipboard.
    ScriptedAlert alert;
    // A null image makes a real window whose copy has nothing to put on the clipboard.
    OverlayWindow* broken = pin(QImage());
    // Drops the "Glass" of the first copy, so the empty check below speaks of the failed copy
    // alone.
    sounds.played.clear();
    send("copyImage:", broken);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return alert.count() == 1; }));
    // Gives a late toast or sound one more chance to appear before their absence is checked.
    QApplication::processEvents();
    EXPECT_TRUE(sounds.played.isEmpty());
    EXPECT_FALSE(broken->overlayView()->findChild<QLabel*>("CopiedToast"));
    // Searches for this capture's id, because the successful copy has already left its own [COPY]
    // line in the same log.
    EXPECT_FALSE(auditLog().contains("[ID:" + AuditLogger::idText(broken->metadata().id) + "]"));
}

TEST_F(ContextMenuActionsTest, TextSelectionAndCropBelongToOneCaptureAndTheAdministratorCanRefuseTheSelection)
{
    OverlayWindow* a = pin();
    OverlayWindow* b = pin();
    // The other capture must hold a selection beforehand, or the checks that it survives the
    // refusal and ends afterwards would mean nothing.
    ASSERT_TRUE(a->showTextSelection());

    PreferencesStore::shared().set(MDMManager::mirroredKey(MDMManager::Keys::disableOCR), true);
    ScriptedAlert alert;
    send("selectText:", b);
    EXPECT_EQ(alert.count(), 1);
    EXPECT_EQ(alert.last().messageText, LanguageManager::shared().string("alert_ocr_disabled_title"));
    // The refusal has to come before any other selection is ended: the user gets one alert and
    // loses nothing.
    EXPECT_TRUE(a->textSelectionView());
    EXPECT_FALSE(b->textSelectionView());

    PreferencesStore::shared().removeObject(MDMManager::mirroredKey(MDMManager::Keys::disableOCR));
    send("selectText:", b);
    EXPECT_FALSE(a->textSelectionView());
    EXPECT_TRUE(b->textSelectionView());
    EXPECT_EQ(alert.count(), 1);

    // Crop moves the same way: the other capture's crop and selection end first.
    a->startCropMode();
    // The second capture still has the selection opened above, so this command ends both the first
    // capture's crop and the second's own selection.
    send("cropScreenshot:", b);
    EXPECT_FALSE(a->isCropMode());
    EXPECT_TRUE(b->isCropMode());
    send("selectText:", a);
    EXPECT_FALSE(b->isCropMode());
    EXPECT_FALSE(b->textSelectionView());
    EXPECT_TRUE(a->textSelectionView());
}

TEST_F(ContextMenuActionsTest, PinEntriesToggleOneApplicationAndUnpinFromAllBringsTheCaptureBack)
{
    OverlayWindow* a = pin();
    SmartRestoreManager& pins = SmartRestoreManager::shared();
    // Pins are looked up by the capture's id rather than by its window.
    const QUuid id = a->metadata().id;

    // Each call toggles one name in a set: two different names add up, and repeating the first
    // removes it and leaves the other.
    send("togglePin:", a, QString("Xmessage"));
    send("togglePin:", a, QString("Xterm"));
    EXPECT_EQ(pins.getPinnedApps(id), (QSet<QString>{"Xmessage", "Xterm"}));
    send("togglePin:", a, QString("Xmessage"));
    EXPECT_EQ(pins.getPinnedApps(id), QSet<QString>{"Xterm"});

    a->hide();  // as smart restore does while another application is in front
    // The window is hidden at this point, so its visibility afterwards can only come from the
    // command.
    send("unpinFromAll:", a);
    EXPECT_FALSE(pins.isPinned(id));
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(log().contains("Unpinned overlay " + AuditLogger::idText(id) + " from all apps"));
}

TEST_F(ContextMenuActionsTest, ShareOffersAnEmailWithTheWholeAnnotatedCaptureAttached)
{
    OverlayWindow* a = pin(TestEnvironment::patternImage(300, 200));
    // Zoom and grayscale are set to separate what is sent from what is shown: the attachment keeps
    // 300 by 200 rather than the zoomed 150 by 100, but does carry the grayscale.
    a->setZoom(0.5);
    a->toggleGrayscale();
    send("shareScreenshot:", a);
    auto* menu = a->findChild<QMenu*>("shareMenu");
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), LanguageManager::shared().string("share_email"));

    menu->actions().first()->trigger();
    ASSERT_EQ(mail.messages.size(), 1);
    ASSERT_EQ(mail.messages.first().attachments.size(), 1);
    const QString attachment = mail.messages.first().attachments.first();
    // The attachment is a file path, so the image is loaded back from disk as a mail program would
    // do.
    const QImage sent(attachment);
    EXPECT_EQ(sent.size(), QSize(300, 200));
    // Both sides are brought to one pixel format, because a loaded file may come back in another
    // format than the rendered image and would then compare unequal.
    EXPECT_EQ(sent.convertToFormat(QImage::Format_RGB32), a->renderFlattenedImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(sent.allGray());
    EXPECT_TRUE(attachment.startsWith(ContextMenuBuilder::shareFolder()));
    // The result must be zero: neither the group nor other users may read the folder that holds
    // shared captures.
    EXPECT_EQ(QFile::permissions(ContextMenuBuilder::shareFolder()) & (QFile::ReadOther | QFile::ReadGroup), 0);
    // Removed so that the lookup by name in the second half finds the new menu and not this one.
    delete menu;

    // Without a mail program the user is told so, in words of the share's
    // own: no support address to copy, and only the button that closes it.
    ScriptedAlert alert;
    mail.succeeds = false;
    send("shareScreenshot:", a);
    a->findChild<QMenu*>("shareMenu")->actions().first()->trigger();
    ASSERT_EQ(alert.count(), 1);
    EXPECT_EQ(alert.last().messageText, LanguageManager::shared().string("share_email_failed"));
    EXPECT_EQ(alert.last().informativeText, LanguageManager::shared().string("share_email_failed_msg"));
    EXPECT_TRUE(alert.last().buttons.isEmpty());
}

}  // namespace
