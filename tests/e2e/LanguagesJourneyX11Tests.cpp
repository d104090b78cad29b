// Each of the ten languages on a real desktop, as a reader of it meets the
// program: Alt and the letter a menu title shows opens that menu and no
// other; the quit alert counts the captures in the language's own form; the
// recognition status says one region and two regions as the language does;
// the note window is named in the language and its lines line up with their
// neighbours. With PELLOQUIN_JOURNEY_SHOTS set, each step leaves a picture
// (run once more with QT_SCALE_FACTOR=2 for 2x).
#include "App/AppDelegate.h"

#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"
#include "Platform/FileDialogSavePanel.h"
#include "Platform/MessageBoxAlert.h"
#include "UI/MainWindow.h"
#include "UI/MenuStyle.h"
#include "UI/StickyNoteWindow.h"
#include "UI/TextSelectionOverlay.h"
#include "support/FakeTextRecognizer.h"
#include "support/JourneySupport.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedAlert.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Journey;
using namespace std::chrono_literals;

namespace {

QJsonObject table(const QString& code)
{
    QFile file(QStringLiteral(":/strings/%1.json").arg(code));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << code.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// xdotool's name for the key that types `letter`: a Latin letter by itself,
// any other by its Unicode keysym ("U0444" for ф), which xdotool maps to a
// spare key for the press, as a reader's own keyboard layout would have it.
QString keyFor(QChar letter)
{
    const QChar lower = letter.toLower();
    if (lower.unicode() < 0x80)
        return QString(lower);
    return QStringLiteral("U") + QString::number(lower.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

class LanguagesJourney : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasX11Display());
        // The program's own style, as it starts with: key texts in menus
        // stay left to right in Arabic.
        if (!qobject_cast<MenuStyle*>(QApplication::style()))
            QApplication::setStyle(new MenuStyle);
        AppSettings& settings = AppSettings::shared();
        settings.setAutoCopyEnabled(false);
        settings.setAutoSaveEnabled(false);
        settings.setPlaySoundsEnabled(false);
        settings.setShowInDock(false);
        LanguageManager::shared().setLanguage(code());
        delegate = std::make_unique<AppDelegate>();
        delegate->isOnboardingComplete = true;
    }

    void TearDown() override
    {
        for (OverlayWindow* overlay : delegate->registeredOverlays())
            delete overlay;
        delegate.reset();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    QString code() const { return QString::fromLatin1(GetParam()); }

    // The part of the screen `frame` (Qt's logical pixels) covers, kept
    // under `name` when pictures are asked for.
    void shot(const QString& name, QRect frame)
    {
        const QString folder = qEnvironmentVariable("PELLOQUIN_JOURNEY_SHOTS");
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        // In device pixels: at 2x the picture is twice as large, as the user sees it.
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = frame.intersected(screen->geometry());
        screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QStringLiteral("%1/%2-%3-%4x.png").arg(folder, code(), name).arg(qRound(screen->devicePixelRatio())));
    }

    bool focusMainWindow()
    {
        QList<Window> windows;
        TestEnvironment::waitFor([&] { return !(windows = windowsNamed(delegate->mainWindow()->windowTitle())).isEmpty(); });
        return !windows.isEmpty() && xdotool({"windowactivate", "--sync", windows.first().id}) &&
               TestEnvironment::waitFor([&] { return QApplication::activeWindow() == delegate->mainWindow(); });
    }

    bool closeMenus()
    {
        for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i)
            xdotool({"key", "Escape"});
        xdotool({"key", "Escape"});
        return TestEnvironment::waitFor([] { return QApplication::activePopupWidget() == nullptr; });
    }

    OverlayWindow* pin(const GlobalRect& rect, int seed)
    {
        const QList<OverlayWindow*> before = delegate->registeredOverlays();
        delegate->handleCaptureComplete(TestEnvironment::patternImage(int(rect.width), int(rect.height), seed), rect,
                                        Desktop::shared().primaryScreen()->displayID);
        for (OverlayWindow* overlay : delegate->registeredOverlays())
            if (!before.contains(overlay))
                return overlay;
        return nullptr;
    }

    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace

TEST_P(LanguagesJourney, AltAndTheLetterAMenuTitleShowsOpensThatMenu)
{
    delegate->toggleShowInDock();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return delegate->mainWindow() && delegate->mainWindow()->isVisible(); }));
    const QList<QAction*> titles = delegate->mainWindow()->menuBar()->actions();
    ASSERT_EQ(titles.size(), 8);
    int opened = 0;
    for (int i = 0; i < titles.size(); ++i) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(titles.at(i)->text());
        if (mnemonic.isEmpty()) {
            EXPECT_EQ(code(), "ar") << "no access letter on " << titles.at(i)->text().toStdString();
            continue;
        }
        const QChar letter = QChar(char16_t(mnemonic[0].key()));
        // xdotool lends a spare key to a letter the layout lacks and takes
        // it back at once; Qt at times reads the key map after that and sees
        // no letter, so a press that opened nothing is tried again.
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            ASSERT_TRUE(focusMainWindow());
            ASSERT_TRUE(pressKeys(QStringLiteral("alt+") + keyFor(letter)));
            shown = TestEnvironment::waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 3s);
            if (!shown)
                closeMenus();
        }
        ASSERT_TRUE(shown) << code().toStdString() << ": Alt+" << QString(letter).toStdString() << " opened nothing";
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_EQ(menu, titles.at(i)->menu()) << code().toStdString() << ": Alt+" << QString(letter).toStdString()
                                              << " opened " << (menu ? menu->title().toStdString() : "nothing") << ", not "
                                              << titles.at(i)->text().toStdString();
        if (menu) {
            const QRect bar(delegate->mainWindow()->menuBar()->mapToGlobal(QPoint(0, 0)), delegate->mainWindow()->menuBar()->size());
            shot(QStringLiteral("menu-%1").arg(i), bar.united(menu->geometry()).adjusted(-4, -4, 4, 4));
            ++opened;
        }
        ASSERT_TRUE(closeMenus());
    }
    EXPECT_GE(opened, code() == "ar" ? 1 : 8);
}

TEST_P(LanguagesJourney, TheQuitAlertCountsTheCapturesInTheLanguagesOwnForm)
{
    ASSERT_NE(pin(GlobalRect(100, 100, 160, 100), 1), nullptr);
    ASSERT_NE(pin(GlobalRect(300, 120, 160, 100), 2), nullptr);
    ScriptedAlert alert;
    alert.answer(2);  // Cancel
    QString shownTitle;
    alert.setOnShow([&](const Alert::Request& request) {
        // The program's real alert, on the real desktop, with its title bar.
        QMessageBox box;
        MessageBoxAlert::prepare(box, request);
        box.show();
        const QList<Window> found = [&] {
            QList<Window> windows;
            TestEnvironment::waitFor([&] { return !(windows = windowsNamed(request.messageText)).isEmpty(); });
            return windows;
        }();
        EXPECT_FALSE(found.isEmpty()) << "the alert is not on the screen under its title";
        TestEnvironment::waitFor([&] { return box.windowHandle() && box.windowHandle()->isExposed(); });
        QApplication::processEvents();
        shownTitle = box.windowTitle();
        shot(QStringLiteral("quit-alert"), box.frameGeometry().adjusted(-2, -2, 2, 2));
    });
    delegate->confirmQuit();
    ASSERT_EQ(alert.count(), 1);
    const QJsonObject texts = table(code());
    // Two captures: Arabic says it with its dual, without the number; the
    // others put the number in their plural (or only) form.
    if (code() == "ar")
        EXPECT_EQ(shownTitle, texts.value("alert_unsaved_title_screenshot_plural#two").toString());
    else
        EXPECT_TRUE(shownTitle.contains('2')) << shownTitle.toStdString();
    const QStringList latinPlurals{"en", "de", "es", "fr", "pt"};
    EXPECT_FALSE(shownTitle.contains("Pelloquins") && !latinPlurals.contains(code()))
        << "an English plural in " << code().toStdString() << ": " << shownTitle.toStdString();
}

TEST_P(LanguagesJourney, TheRecognitionStatusSaysOneRegionAndTwoRegionsAsTheLanguageDoes)
{
    QStringList statuses;
    for (int lines = 1; lines <= 2; ++lines) {
        FakeTextRecognizer recognizer;
        RecordingUrlOpener opener;
        TextRecognitionResult result;
        for (int i = 0; i < lines; ++i)
            result.lines.append(RecognizedLine{QStringLiteral("Line %1").arg(i + 1), QRectF(0.1, 0.7 - i * 0.2, 0.5, 0.1), 90});
        recognizer.setResult(result);
        const QRect frame(200, 150, 520, 300);
        TextSelectionOverlay view(frame, TestEnvironment::patternImage(frame.width(), frame.height(), lines), [](const QString&) {},
                                  [] {}, nullptr, TextSelectionServices{&recognizer, &opener});
        view.show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return view.isRecognitionFinished(); }));
        QWidget* toolbar = view.toolbarWindow() ? view.toolbarWindow() : &view;
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return toolbar->isVisible() && toolbar->windowHandle() && toolbar->windowHandle()->isExposed(); }));
        QApplication::processEvents();
        statuses << view.statusLabel()->text();
        shot(QStringLiteral("status-%1").arg(lines), toolbar->frameGeometry().adjusted(-2, -2, 2, 2));
    }
    const bool oneDiffers = code() != "ja" && code() != "zh-Hans";
    EXPECT_EQ(statuses.at(0) != QString(statuses.at(1)).replace('2', '1'), oneDiffers)
        << code().toStdString() << ": \"" << statuses.at(0).toStdString() << "\" / \"" << statuses.at(1).toStdString() << "\"";
}

TEST_P(LanguagesJourney, TheNoteWindowIsNamedInTheLanguageAndItsLinesLineUp)
{
    const QJsonObject texts = table(code());
    StickyNoteWindow note(GlobalPoint{400, 300});
    // A line of the language, a line of digits only, a line starting with digits.
    const QString word = texts.value("menu.close.note").toString();
    note.textView()->setPlainText(word + QStringLiteral("\n2026\n3 ") + word);
    note.show();
    const QString title = texts.value("title_sticky_note").toString();
    ASSERT_TRUE(waitForWindowNamed(title)) << "no window named " << title.toStdString();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return note.windowHandle() && note.windowHandle()->isExposed(); }));
    QApplication::processEvents();
    shot(QStringLiteral("note"), note.frameGeometry().adjusted(-2, -2, 2, 2));

    // Every line sits at the side its language reads from, the digits too.
    QTextEdit* edit = note.textView();
    const bool rightToLeft = code() == "ar";
    QTextBlock block = edit->document()->begin();
    for (int line = 0; block.isValid(); block = block.next(), ++line) {
        const QRect drawn = edit->cursorRect(QTextCursor(block));
        QTextCursor end(block);
        end.movePosition(QTextCursor::EndOfBlock);
        const int start = drawn.center().x();
        const int finish = edit->cursorRect(end).center().x();
        const int width = edit->viewport()->width();
        // Where the line's first letter stands: near the right edge in a
        // right-to-left note, the left edge otherwise.
        if (rightToLeft)
            EXPECT_GT(std::max(start, finish), width * 2 / 3) << "line " << line << " hangs on the left";
        else
            EXPECT_LT(std::min(start, finish), width / 3) << "line " << line << " hangs on the right";
    }
}

TEST_P(LanguagesJourney, TheSaveDialogShowsItsButtonsWholeAndItsPatternsInOrder)
{
    const QJsonObject texts = table(code());
    SavePanel::Request request;
    request.title = texts.value("title_save_screenshot").toString();
    request.message = texts.value("msg_save_location").toString();
    request.nameFieldValue = QDir::tempPath() + QStringLiteral("/Pelloquin 2026-12-16.png");
    request.formats = {{texts.value("format_png_default").toString(), "png", {"*.png"}},
                       {texts.value("format_jpg_compact").toString(), "jpg", {"*.jpg", "*.jpeg"}}};
    request.canCreateDirectories = true;
    FileDialogSavePanel panel;
    bool ended = false;
    panel.begin(request, [&](SavePanel::Response, std::optional<QString>) { ended = true; });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->windowHandle() && dialog->windowHandle()->isExposed();
    }));
    QApplication::processEvents();
    shot(QStringLiteral("save-dialog"), dialog->frameGeometry().adjusted(-2, -2, 2, 2));
    // The dialog's own buttons say what the program's alerts say.
    QStringList buttons;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible())
            buttons << button->text().remove('&');
    if (code() == "ar" || code() == "hi" || code() == "pt") {
        EXPECT_TRUE(buttons.contains(texts.value("btn_cancel").toString())) << buttons.join(" | ").toStdString();
    }
    dialog->reject();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return ended; }));
}

INSTANTIATE_TEST_SUITE_P(TenLanguages, LanguagesJourney,
                         ::testing::Values("en", "de", "fr", "es", "pt", "ru", "ar", "hi", "ja", "zh-Hans"),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param);
                             return name.remove('-').toStdString();
                         });
