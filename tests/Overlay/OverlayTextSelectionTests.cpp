// Selecting text on a pinned capture: the view over the capture, the copy the
// user confirms, cancelling, and the administrator's switch.
#include "FakeToolState.h"
#include "Capture/CaptureMetadata.h"
#include "Core/AuditLogger.h"
#include "Core/LanguageManager.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/CompositorDetector.h"
#include "Platform/Desktop.h"
#include "support/FakeTextRecognizer.h"
#include "Platform/KeyboardState.h"
#include "Platform/PreferencesStore.h"
#include "support/ScriptedAlert.h"
#include "UI/TextSelectionOverlay.h"
#include "Utilities/MDMManager.h"
#include "support/TestEnvironment.h"
#include "support/FakeCompositorDetector.h"
#include "support/FakeKeyboardState.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Runs a real overlay window, built on fake screen, keyboard, compositor and recogniser, through
// opening, confirming, cancelling and refusing text selection. The fixture installs the window's
// static tool state and view factory before each test and clears them afterwards. Most tests open
// a view and wait for recognition to finish, then send it keys or call the window, and check the
// window, clipboard and audit log. A removed view leaves the window at once but is destroyed
// later, so its end is awaited separately.
std::unique_ptr<Desktop> oneScreen()
{
    Desktop::QtScreen screen;
    // The same number as in the fixture's metadata, which ties the capture to this screen.
    screen.displayID = 7;
    screen.geometry = QRectF(0, 0, 1920, 1080);
    screen.devicePixelRatio = 1.0;
    screen.name = QStringLiteral("fake");
    return std::make_unique<Desktop>(QList<Desktop::QtScreen>{screen});
}

// The lines are listed against reading order: the one with the larger y, 0.7, is expected first in
// the copied text, so y grows upwards here and the copy has to sort.
TextRecognitionResult twoLines()
{
    return {{{QStringLiteral("second line"), QRectF(0.1, 0.2, 0.5, 0.1), 90},
             {QStringLiteral("first line"), QRectF(0.1, 0.7, 0.5, 0.1), 90}},
            {}};
}

class OverlayTextSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OverlayWindow::setToolState(&tools);
        OverlayWindow::setTextSelectionViewFactory(TextSelectionOverlay::overlayViewFactory());
        // Stored preferences outlive a test, so a switch left on earlier would make
        // showTextSelection refuse.
        PreferencesStore::shared().removeObject(MDMManager::mirroredKey(MDMManager::Keys::disableOCR));
        desktop = oneScreen();
        overlay = std::make_unique<OverlayWindow>(TestEnvironment::patternImage(400, 300), metadata,
                                                  OverlayWindow::Environment{desktop.get(), &keyboard, &compositor,
                                                                             &recognizer});
        overlay->show();
    }
    void TearDown() override
    {
        // The window goes first, while the tool state and the other fakes it was given still
        // exist; only then are the static pointer and factory cleared.
        overlay.reset();
        OverlayWindow::setToolState(nullptr);
        OverlayWindow::setTextSelectionViewFactory({});
        PreferencesStore::shared().removeObject(MDMManager::mirroredKey(MDMManager::Keys::disableOCR));
    }

    // Uses EXPECT because ASSERT needs a function returning void. It can therefore return null,
    // and callers check the result before using it.
    TextSelectionOverlay* openAndRecognise()
    {
        EXPECT_TRUE(overlay->showTextSelection());
        auto* view = qobject_cast<TextSelectionOverlay*>(overlay->textSelectionView());
        EXPECT_TRUE(view);
        if (view) {
            EXPECT_TRUE(TestEnvironment::waitFor([&] { return view->isRecognitionFinished(); }));
        }
        return view;
    }

    // Views taken out are deleted once the event loop comes round.
    static bool deleted(const QPointer<TextSelectionOverlay>& view)
    {
        return TestEnvironment::waitFor([&] {
            // Qt holds deferred deletes back until control returns to the right event loop, so
            // they are sent explicitly on each poll.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return view.isNull();
        });
    }

    QString auditLog()
    {
        // Entries still queued would otherwise be absent from the file when it is read.
        AuditLogger::shared().waitForPendingWrites();
        QFile file(AuditLogger::shared().logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // At scale 1, 400 x 300 matches the pattern image, so zoom 2 must give 800 x 600.
    CaptureMetadata metadata{GlobalRect(100, 100, 400, 300), 7};
    FakeToolState tools;
    FakeKeyboardState keyboard;
    FakeCompositorDetector compositor{false};
    FakeTextRecognizer recognizer{twoLines()};
    std::unique_ptr<Desktop> desktop;
    // Declared last and so destroyed first: the environment holds plain pointers to the members
    // above.
    std::unique_ptr<OverlayWindow> overlay;
};

TEST_F(OverlayTextSelectionTest, OneFreshViewCoversTheCaptureThroughZoomsAndRecognisesItsImage)
{
    TextSelectionOverlay* first = openAndRecognise();
    ASSERT_TRUE(first);
    // The capture swaps its image for a compact copy of the same pixels soon
    // after it opens, which may come between the two: the pixels are compared.
    EXPECT_EQ(recognizer.lastImage().convertToFormat(QImage::Format_RGB32),
              overlay->capturedImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(first->geometry(), overlay->overlayView()->rect());

    // Guarded before the second opening, which replaces this view and leaves the raw pointer fit
    // only for comparing addresses.
    QPointer<TextSelectionOverlay> earlier(first);
    TextSelectionOverlay* second = openAndRecognise();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(recognizer.calls(), 2);
    EXPECT_EQ(overlay->overlayView()->findChildren<TextSelectionOverlay*>().size(), 1);
    EXPECT_TRUE(deleted(earlier));

    overlay->setZoom(2.0);
    EXPECT_EQ(overlay->overlayView()->size(), QSize(800, 600));
    EXPECT_EQ(second->geometry(), overlay->overlayView()->rect());
}

TEST_F(OverlayTextSelectionTest, CopyPutsOnlyTheTextOnTheClipboardAuditsItAndCloses)
{
    // The clipboard takes ownership of this object. Its image is there so that hasImage() being
    // false later shows the old content was replaced, not added to.
    auto* earlier = new QMimeData;
    earlier->setImageData(TestEnvironment::patternImage(4, 4));
    QGuiApplication::clipboard()->setMimeData(earlier);

    QPointer<TextSelectionOverlay> view(openAndRecognise());
    ASSERT_TRUE(view);
    view->selectAllRegions();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before returning, so the results can be checked without waiting.
    QCoreApplication::sendEvent(view, &enter);

    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text(), QStringLiteral("first line\nsecond line"));
    EXPECT_FALSE(now->hasImage());
    EXPECT_EQ(overlay->textSelectionView(), nullptr);
    EXPECT_TRUE(deleted(view));
    // The length counts the line break: 10 + 1 + 11 = 22.
    EXPECT_TRUE(auditLog().contains("[COPY] [ID:" + AuditLogger::idText(overlay->metadata().id)
                                    + "] Text copied via selection {textLength=22}"));
}

TEST_F(OverlayTextSelectionTest, CancelAndHideRemoveTheViewAndHidingNothingIsHarmless)
{
    overlay->hideTextSelection();
    EXPECT_EQ(overlay->textSelectionView(), nullptr);

    QPointer<TextSelectionOverlay> view(openAndRecognise());
    ASSERT_TRUE(view);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &escape);
    EXPECT_EQ(overlay->textSelectionView(), nullptr);
    EXPECT_TRUE(deleted(view));

    // Opening again after a cancel also shows that the window can still make a new view.
    view = openAndRecognise();
    overlay->hideTextSelection();
    EXPECT_EQ(overlay->textSelectionView(), nullptr);
    EXPECT_TRUE(deleted(view));
    // Neither way of leaving writes an entry for this capture; searching by its id ignores entries
    // from other captures.
    EXPECT_FALSE(auditLog().contains("[ID:" + AuditLogger::idText(overlay->metadata().id) + "]"));
}

TEST_F(OverlayTextSelectionTest, TheAdministratorsSwitchRefusesWithAnAlertOnly)
{
    // Set after the window was built, so the switch has to be read when selection is asked for.
    PreferencesStore::shared().set(MDMManager::mirroredKey(MDMManager::Keys::disableOCR), true);
    // Must exist before the call below, so that it receives the alert.
    ScriptedAlert alert;
    EXPECT_FALSE(overlay->showTextSelection());
    EXPECT_EQ(overlay->textSelectionView(), nullptr);
    EXPECT_EQ(recognizer.calls(), 0);
    ASSERT_EQ(alert.count(), 1);
    EXPECT_EQ(alert.last().style, Alert::Style::Informational);
    EXPECT_EQ(alert.last().messageText, LanguageManager::shared().string("alert_ocr_disabled_title"));
    EXPECT_EQ(alert.last().informativeText, LanguageManager::shared().string("alert_ocr_disabled"));
    EXPECT_TRUE(alert.last().buttons.isEmpty());
}

}  // namespace
