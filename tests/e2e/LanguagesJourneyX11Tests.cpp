// Each of the ten languages on a real desktop, as a reader of it meets the
// program: Alt and the key of the letter a menu title shows, under the
// language's usual keyboard layouts, opens that menu and no other; the quit
// alert counts the captures in the language's own form; the recognition
// status says one region and two regions as the language does; the note
// window is named in the language and its lines line up with their
// neighbours; the save dialog speaks the language in every text on a desktop
// set to American English; and a change of language in Settings without a
// restart leaves the menus as a fresh start in their language draws them. With
// PELLOQUIN_JOURNEY_SHOTS set, each step leaves a picture (run once more
// with QT_SCALE_FACTOR=2 for 2x).
#include "App/AppDelegate.h"

#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"
#include "Platform/MessageBoxAlert.h"
#include "UI/MainWindow.h"
#include "UI/MenuStyle.h"
#include "UI/OverlayContextMenuInstruments.h"
#include "UI/StickyNoteWindow.h"
#include "UI/TextSelectionOverlay.h"
#include "support/FakeTextRecognizer.h"
#include "support/JourneySupport.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedAlert.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QMultiHash>
#include <QPushButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

using namespace Journey;
using namespace std::chrono_literals;

namespace {

// The desktop speaks American English, whatever language the program is
// set to: what Qt takes from the system's locale would show as English. Qt
// reads it once, before the application object is made; the programs the
// journeys run (xdotool matching window titles) keep the machine's own
// locale, which this one need not be installed as.
[[maybe_unused]] const bool americanDesktop = [] {
    QHash<QByteArray, QByteArray> machine;
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME"}) {
        machine.insert(name, qgetenv(name));
        qunsetenv(name);
    }
    qputenv("LANG", "en_US.UTF-8");
    const bool american = QLocale::system().name() == QLatin1String("en_US");
    for (auto variable = machine.cbegin(); variable != machine.cend(); ++variable)
        if (variable.value().isEmpty())
            qunsetenv(variable.key().constData());
        else
            qputenv(variable.key().constData(), variable.value());
    return american;
}();

QJsonObject table(const QString& code)
{
    QFile file(QStringLiteral(":/strings/%1.json").arg(code));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << code.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The keyboard layouts a reader of each language types with, their own
// first (the one in use); Russian, Arabic and Hindi readers keep the US
// layout beside theirs, Japanese and Chinese readers type Latin letters.
QString usualLayouts(const QString& code)
{
    static const QHash<QString, QString> layouts{
        {"en", "us"}, {"de", "de"}, {"fr", "fr"},       {"es", "es"},     {"pt", "pt"},
        {"ru", "ru,us"}, {"ar", "ara,us"}, {"hi", "in,us"}, {"ja", "jp"}, {"zh-Hans", "cn"},
    };
    return layouts.value(code, QStringLiteral("us"));
}

// The X keysym name of a lower-case letter as `xmodmap -pke` lists it.
QString keysymName(QChar letter)
{
    static const QString cyrillic = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    static const QStringList cyrillicNames{"a",  "be", "ve", "ghe", "de", "ie", "io", "zhe", "ze", "i",  "shorti",
                                           "ka", "el", "em", "en",  "o",  "pe", "er", "es",  "te", "u",  "ef",
                                           "ha", "tse", "che", "sha", "shcha", "hardsign", "yeru", "softsign", "e", "yu", "ya"};
    const QChar lower = letter.toLower();
    if (lower.unicode() < 0x80)
        return QString(lower);
    if (const qsizetype at = cyrillic.indexOf(lower); at >= 0)
        return QStringLiteral("Cyrillic_") + cyrillicNames.at(at);
    // A Latin letter with one mark: "eacute", "ccedilla".
    static const QHash<ushort, QString> marks{{0x301, "acute"}, {0x300, "grave"}, {0x302, "circumflex"},
                                              {0x308, "diaeresis"}, {0x303, "tilde"}, {0x327, "cedilla"}};
    const QString parts = QString(lower).normalized(QString::NormalizationForm_D);
    if (parts.size() == 2 && marks.contains(parts.at(1).unicode()))
        return parts.left(1) + marks.value(parts.at(1).unicode());
    return QStringLiteral("U") + QString::number(lower.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// The key a reader presses for `letter`: the one that types it in the
// layout in use, else the one that types it in the layout beside it (a Latin
// letter under the Russian, Arabic or Hindi layout). Empty when neither has
// it. `inUse`, when given, says whether the layout in use has it.
QString keycodeFor(QChar letter, bool* inUse = nullptr)
{
    const QString name = keysymName(letter);
    const QStringList lines = QString::fromUtf8(TestEnvironment::runProgram("xmodmap", {"-pke"})).split('\n');
    for (int column : {0, 2}) {
        for (const QString& line : lines) {
            const QStringList sides = line.split('=');
            if (sides.size() != 2)
                continue;
            const QStringList syms = sides.at(1).split(' ', Qt::SkipEmptyParts);
            if (syms.size() > column && syms.at(column) == name) {
                if (inUse)
                    *inUse = column == 0;
                return sides.at(0).section(' ', 1, -1, QString::SectionSkipEmpty).trimmed();
            }
        }
    }
    return {};
}

// A click of `button` at `at`, a point in Qt's logical pixels: the X
// server counts device pixels, twice as many at 2x.
bool clickAt(QPoint at, int button = 1)
{
    const QPoint device = at * QGuiApplication::primaryScreen()->devicePixelRatio();
    return xdotool({"mousemove", QString::number(device.x()), QString::number(device.y()), "click", QString::number(button)});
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

    // True once the key `keycode` types in a field of the test's own what
    // `expected` takes: Qt takes a new layout's key map when the X server
    // announces it, a moment after setxkbmap has returned.
    bool waitForKeyMap(const QString& keycode, const std::function<bool(const QString&)>& expected)
    {
        QLineEdit field;
        field.setWindowTitle(QStringLiteral("Key map probe"));
        field.show();
        return TestEnvironment::waitFor([&] {
            field.clear();
            const QList<Window> windows = windowsNamed(field.windowTitle());
            if (windows.isEmpty() || !xdotool({"windowactivate", "--sync", windows.first().id}) ||
                !TestEnvironment::waitFor([&] { return QApplication::activeWindow() == &field; }, 2s))
                return false;
            xdotool({"key", keycode});
            TestEnvironment::waitFor([&] { return !field.text().isEmpty(); }, 1s);
            return !field.text().isEmpty() && expected(field.text());
        }, 15s);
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

// Alt and the key of a title's access letter, pressed under the language's
// usual layouts, opens that title's menu and no other: with the Russian and
// US layouts, З is on the key of the Latin P, and Qt also tries that P.
TEST_P(LanguagesJourney, AltAndTheKeyOfTheLetterAMenuTitleShowsOpensThatMenu)
{
    bool laidOut = false;
    TestEnvironment::runProgram("setxkbmap", {"-layout", usualLayouts(code())}, &laidOut);
    ASSERT_TRUE(laidOut) << "setxkbmap -layout " << usualLayouts(code()).toStdString();
    struct RestoreLayout {
        ~RestoreLayout() { TestEnvironment::runProgram("setxkbmap", {"-layout", "us"}); }
    } restoreLayout;
    delegate->toggleShowInDock();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return delegate->mainWindow() && delegate->mainWindow()->isVisible(); }));
    const QList<QAction*> titles = delegate->mainWindow()->menuBar()->actions();
    ASSERT_EQ(titles.size(), 8);
    // The first access letter shows when Qt has the new key map: its key
    // types it where the layout in use has it, and another letter where only
    // the Latin layout beside it does.
    for (QAction* title : titles) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(title->text());
        if (mnemonic.isEmpty())
            continue;
        const QChar letter = QChar(char16_t(mnemonic[0].key()));
        bool inUse = false;
        const QString keycode = keycodeFor(letter, &inUse);
        ASSERT_TRUE(waitForKeyMap(keycode, [&](const QString& typed) {
            return (typed.compare(QString(letter), Qt::CaseInsensitive) == 0) == inUse;
        })) << code().toStdString() << ": Qt never took the key map of " << usualLayouts(code()).toStdString();
        break;
    }
    int opened = 0;
    for (int i = 0; i < titles.size(); ++i) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(titles.at(i)->text());
        if (mnemonic.isEmpty()) {
            EXPECT_EQ(code(), "ar") << "no access letter on " << titles.at(i)->text().toStdString();
            continue;
        }
        const QChar letter = QChar(char16_t(mnemonic[0].key()));
        const QString keycode = keycodeFor(letter);
        ASSERT_FALSE(keycode.isEmpty()) << code().toStdString() << ": no key types " << QString(letter).toStdString()
                                        << " under " << usualLayouts(code()).toStdString();
        ASSERT_TRUE(focusMainWindow());
        ASSERT_TRUE(pressKeys(QStringLiteral("alt+") + keycode));
        const bool shown = TestEnvironment::waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5s);
        ASSERT_TRUE(shown) << code().toStdString() << ": Alt+" << QString(letter).toStdString() << " (key " << keycode.toStdString()
                           << ") opened nothing";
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

// Save on a capture opens Qt's own dialog in the program's language on a
// desktop set to American English: every text it shows, its file list's
// headers, kinds, sizes and dates, its labels, buttons, tooltips and the
// list's context menu (Qt's own said "Folder", "PNG image" and "16 Dec" in
// French, Japanese and Arabic, as the system's locale writes them).
TEST_P(LanguagesJourney, TheSaveDialogSpeaksTheLanguageInEveryText)
{
    ASSERT_EQ(QLocale::system().name(), QStringLiteral("en_US"));
    const QJsonObject texts = table(code());
    const bool english = code() == "en";
    const QLocale locale = LanguageManager::shared().locale();
    ASSERT_EQ(locale.language(), QLocale(code() == "zh-Hans" ? "zh_CN" : code()).language());
    // The user's pictures: a folder of them and one picture.
    const QString pictures = QDir::homePath() + QStringLiteral("/Pictures");
    ASSERT_TRUE(QDir(pictures).mkpath(QStringLiteral("Holidays")));
    ASSERT_TRUE(TestEnvironment::patternImage(300, 200, 5).save(pictures + QStringLiteral("/Beach.png")));
    const QFileInfo beach(pictures + QStringLiteral("/Beach.png"));
    // Pictures under a kilobyte, whose size is a counted word, and over.
    for (const auto& [name, size] : {std::pair{"Tiny.png", 303}, std::pair{"Large.png", 5000}}) {
        QFile file(pictures + '/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size);
    }

    // The capture's menu as the program's start gives it.
    OverlayWindow::setInstruments(&OverlayContextMenuInstruments::shared());
    OverlayWindow* overlay = pin(GlobalRect(100, 100, 160, 100), 3);
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return overlay->windowHandle() && overlay->windowHandle()->isExposed(); }));
    // Save in the capture's own menu, opened with the right button.
    const QPoint onCapture = overlay->mapToGlobal(overlay->rect().center());
    QMenu* menu = nullptr;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
        ASSERT_TRUE(clickAt(onCapture, 3));
        TestEnvironment::waitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
        }, 3s);
    }
    ASSERT_NE(menu, nullptr) << "no menu on the capture";
    QAction* save = nullptr;
    for (QAction* item : menu->actions())
        if (item->text().section('\t', 0, 0).remove('&') == texts.value("save").toString())
            save = item;
    ASSERT_NE(save, nullptr) << "no Save item in the capture's menu";
    const QPoint onSave = menu->mapToGlobal(menu->actionGeometry(save).center());
    ASSERT_TRUE(clickAt(onSave));
    QFileDialog* dialog = nullptr;
    TestEnvironment::waitFor([&] {
        dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->windowHandle() && dialog->windowHandle()->isExposed();
    });
    ASSERT_NE(dialog, nullptr) << "Save in the capture's menu opened no dialog";
    const QPointer<QFileDialog> shown(dialog);

    // The list in detail, as its button shows it.
    auto* detail = dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton"));
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(detail && list);
    ASSERT_TRUE(clickAt(detail->mapToGlobal(detail->rect().center())));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return list->isVisible(); })) << "no detail view";
    const QAbstractItemModel* model = list->model();
    const auto row = [&](const QString& name) {
        for (int i = 0; i < model->rowCount(list->rootIndex()); ++i)
            if (const QModelIndex at = model->index(i, 0, list->rootIndex()); at.data().toString() == name)
                return at;
        return QModelIndex();
    };
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        return row("Holidays").isValid() && row("Beach.png").isValid() && row("Tiny.png").isValid() && row("Large.png").isValid() &&
               !row("Beach.png").siblingAtColumn(3).data().toString().isEmpty();
    })) << "the dialog does not list the pictures";
    QApplication::processEvents();
    shot(QStringLiteral("save-dialog"), dialog->frameGeometry().adjusted(-2, -2, 2, 2));

    // What the system's American English would have written, each beside
    // what the dialog writes (a size may read the same: "742 bytes" in Spanish).
    const QLocale american = QLocale::system();
    const QModelIndex folder = row("Holidays");
    const QModelIndex picture = row("Beach.png");
    struct Shown {
        const char* what;
        QString text;
        QString englishText;
    };
    QList<Shown> shownTexts{
        {"the name header", model->headerData(0, Qt::Horizontal).toString(), "Name"},
        {"the size header", model->headerData(1, Qt::Horizontal).toString(), "Size"},
        {"the kind header", model->headerData(2, Qt::Horizontal).toString(), "Type"},
        {"the date header", model->headerData(3, Qt::Horizontal).toString(), "Date Modified"},
        {"a folder's kind", folder.siblingAtColumn(2).data().toString(), "Folder"},
        {"a picture's kind", picture.siblingAtColumn(2).data().toString(), "PNG image"},
        {"a picture's date", picture.siblingAtColumn(3).data().toString(),
         american.toString(beach.lastModified(), QLocale::ShortFormat)},
    };
    for (const char* name : {"fileNameLabel", "fileTypeLabel"})
        shownTexts << Shown{name, dialog->findChild<QLabel*>(QLatin1String(name))->text().remove('&'),
                            name == QLatin1String("fileNameLabel") ? "File name:" : "Files of type:"};
    const QHash<QString, QString> tips{{"backButton", "Back"},         {"forwardButton", "Forward"},
                                       {"toParentButton", "Parent Directory"}, {"newFolderButton", "Create New Folder"},
                                       {"listModeButton", "List View"}, {"detailModeButton", "Detail View"}};
    for (auto tip = tips.begin(); tip != tips.end(); ++tip)
        shownTexts << Shown{"a button's tooltip", dialog->findChild<QToolButton*>(tip.key())->toolTip(), tip.value()};
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible())
            shownTexts << Shown{"a button", button->text().remove('&'),
                                button->text().remove('&') == texts.value("btn_cancel").toString() ? "Cancel" : "Save"};

    // The list's context menu, opened with the right button on the folder.
    QStringList menuTexts;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->windowHandle() || !menu->windowHandle()->isExposed())
            return;
        hand.stop();
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                menuTexts << action->text().remove('&');
        QApplication::processEvents();
        shot(QStringLiteral("save-dialog-menu"), menu->geometry().united(dialog->frameGeometry()));
        xdotool({"key", "Escape"});
    });
    hand.start(50);
    const QPoint onFolder = list->viewport()->mapToGlobal(list->visualRect(folder).center());
    ASSERT_TRUE(clickAt(onFolder, 3));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !menuTexts.isEmpty() && !QApplication::activePopupWidget(); }))
        << "no context menu on the file list";
    const QStringList englishMenu{"Rename", "Delete", "Show hidden files", "New Folder"};
    for (qsizetype i = 0; i < menuTexts.size(); ++i)
        shownTexts << Shown{"a context menu item", menuTexts.at(i), englishMenu.value(i)};

    // Words the language writes as English does.
    const QMultiHash<QString, QString> sameAsEnglish{{"fr", "Type"}, {"de", "Name"}};
    for (const Shown& text : shownTexts) {
        EXPECT_FALSE(text.text.isEmpty()) << text.what;
        if (!english && !sameAsEnglish.contains(code(), text.text)) {
            EXPECT_NE(text.text, text.englishText)
                << code().toStdString() << ": " << text.what << " is in English: " << text.text.toStdString();
        }
    }
    // Every column whole inside the list, and the places beside it whole.
    EXPECT_LE(list->header()->length(), list->viewport()->width()) << code().toStdString() << ": a column past the list's edge";
    if (auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"))) {
        for (int i = 0; i < places->model()->rowCount(); ++i) {
            const QModelIndex place = places->model()->index(i, 0);
            const int needs = places->sizeHintForIndex(place).width();
            EXPECT_LE(needs, places->viewport()->width()) << code().toStdString() << ": " << place.data().toString().toStdString() << " is cut";
        }
    }
    // Sizes and dates as the language writes them, in the Western digits
    // of every other text of the program (Arabic's locale writes its own);
    // a size in bytes as the language counts them ("303 байты" was Qt's).
    // A folder's kind in Qt's words for it, a picture's in the desktop's
    // list of file types.
    const QString size = row("Large.png").siblingAtColumn(1).data().toString();
    const QString date = picture.siblingAtColumn(3).data().toString();
    for (const QString& text : {size, date})
        EXPECT_FALSE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() > 0x7f; }))
            << code().toStdString() << ": " << text.toStdString() << " is not in Western digits";
    EXPECT_TRUE(date.contains(QString::number(beach.lastModified().date().year() % 100))) << date.toStdString();
    if (locale.zeroDigit() == QStringLiteral("0")) {
        EXPECT_EQ(size, locale.formattedDataSize(5000));
        EXPECT_EQ(date, locale.toString(beach.lastModified(), QLocale::ShortFormat));
    }
    const QHash<QString, QString> bytes{{"en", "303 bytes"}, {"de", "303 Bytes"},     {"es", "303 bytes"},
                                        {"fr", "303 octets"}, {"pt", "303 bytes"},     {"ru", "303 байта"},
                                        {"ar", "303 بايتات"},  {"hi", "303 बाइट"},      {"ja", "303 バイト"},
                                        {"zh-Hans", "303 字节"}};
    EXPECT_EQ(row("Tiny.png").siblingAtColumn(1).data().toString(), bytes.value(code()));
    EXPECT_EQ(folder.siblingAtColumn(2).data().toString(),
              QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"));
    EXPECT_TRUE(picture.siblingAtColumn(2).data().toString().contains(QStringLiteral("PNG")));
    // The dialog's own buttons say what the program's alerts say.
    EXPECT_TRUE(std::any_of(shownTexts.begin(), shownTexts.end(), [&](const Shown& text) {
        return text.text == texts.value("btn_cancel").toString();
    })) << "no " << texts.value("btn_cancel").toString().toStdString() << " button";

    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return shown.isNull() || !shown->isVisible(); }));
}

// A user's change of language without a restart: the main menu's
// Settings item, the language list's entry clicked, Later in the question.
// The program takes the new language for what it builds from then on, and
// the main menus, built in the language of the start, look exactly as they
// do after a fresh start in that language until the restart: a start in
// English goes to Arabic and back, a start in Arabic goes to English. Each
// menu is compared with its picture after a fresh start (the Tools menu is
// built afresh at each opening, so it is left out).
class LiveLanguageChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasX11Display());
        if (!qobject_cast<MenuStyle*>(QApplication::style()))
            QApplication::setStyle(new MenuStyle);
        AppSettings& settings = AppSettings::shared();
        settings.setAutoCopyEnabled(false);
        settings.setPlaySoundsEnabled(false);
    }

    void TearDown() override
    {
        delegate.reset();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    // A fresh start in `code` with the main window and its menu bar.
    void startIn(const QString& code)
    {
        delegate.reset();
        LanguageManager::shared().setLanguage(code);
        AppSettings::shared().setShowInDock(false);
        delegate = std::make_unique<AppDelegate>();
        delegate->isOnboardingComplete = true;
        delegate->toggleShowInDock();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return delegate->mainWindow() && delegate->mainWindow()->isVisible(); }));
        start = code;
    }

    QMenuBar* bar() const { return delegate->mainWindow()->menuBar(); }

    // Opens the bar's menu under `title` with a click on it; null when none opened.
    QMenu* openByClick(QAction* title)
    {
        const QPoint at = bar()->mapToGlobal(bar()->actionGeometry(title).center());
        QMenu* menu = nullptr;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            clickAt(at);
            TestEnvironment::waitFor([&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
            }, 3s);
        }
        return menu;
    }

    // Each menu of the bar but Tools, opened by a click on its title, as it shows.
    QList<QImage> pictures(const QString& when)
    {
        const QString shots = qEnvironmentVariable("PELLOQUIN_JOURNEY_SHOTS");
        QList<QImage> shown;
        for (QAction* title : bar()->actions()) {
            if (!title->menu() || isTools(title))
                continue;
            QMenu* menu = openByClick(title);
            if (!menu) {
                ADD_FAILURE() << "no menu under " << title->text().toStdString();
                shown << QImage();
                continue;
            }
            QApplication::processEvents();
            const QRect area = menu->geometry();
            const QImage image = QGuiApplication::primaryScreen()
                                     ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            if (!shots.isEmpty() && QDir().mkpath(shots))
                image.save(QStringLiteral("%1/live-%2-%3-%4.png").arg(shots, start, when).arg(shown.size()));
            shown << image;
            xdotool({"key", "Escape"});
            TestEnvironment::waitFor([] { return QApplication::activePopupWidget() == nullptr; });
            xdotool({"mousemove", "5", "5"});
        }
        return shown;
    }

    // The Tools title, found by its place in the bar as built at the start
    // (its menu is refilled at each opening in the language of the moment).
    bool isTools(QAction* title) const { return bar()->actions().indexOf(title) == toolsIndex(); }
    int toolsIndex() const
    {
        const QList<QAction*> titles = bar()->actions();
        const QString name = table(start).value("menu.tools").toString();
        for (int i = 0; i < titles.size(); ++i)
            if (titles.at(i)->text().remove('&') == name)
                return i;
        return -1;
    }

    // Settings from the program's menu (its first), the language's entry in
    // the list clicked, Later in the question, the window sent away with Escape.
    void chooseInSettings(const QString& code)
    {
        const QList<QAction*> titles = bar()->actions();
        ASSERT_FALSE(titles.isEmpty());
        QMenu* program = openByClick(titles.first());
        ASSERT_NE(program, nullptr) << "the program's menu did not open";
        QAction* settingsItem = nullptr;
        for (QAction* item : program->actions())
            if (item->property("selector").toString() == QLatin1String("showPreferences"))
                settingsItem = item;
        ASSERT_NE(settingsItem, nullptr);
        ASSERT_TRUE(clickAt(program->mapToGlobal(program->actionGeometry(settingsItem).center())));
        QWidget* window = nullptr;
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            window = delegate->preferencesWindow();
            return window && window->isVisible() && window->windowHandle()->isExposed() && QApplication::activeWindow() == window;
        })) << "Settings did not open";
        auto* languages = window->findChild<QComboBox*>(QStringLiteral("languagePopup"));
        ASSERT_NE(languages, nullptr);
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return languages->isVisible(); }));
        const int entry = languages->findData(code);
        ASSERT_GE(entry, 0) << code.toStdString();
        QAbstractItemView* list = languages->view();
        for (int attempt = 0; attempt < 3 && !list->isVisible(); ++attempt) {
            clickAt(languages->mapToGlobal(languages->rect().center()));
            TestEnvironment::waitFor([&] { return list->isVisible() && list->window()->windowHandle()->isExposed(); }, 3s);
        }
        ASSERT_TRUE(list->isVisible()) << "the language list did not open";
        const QModelIndex item = list->model()->index(entry, languages->modelColumn(), languages->rootModelIndex());
        list->scrollTo(item);
        QApplication::processEvents();
        const QPoint at = list->viewport()->mapToGlobal(list->visualRect(item).center());

        // The question comes up modal inside the click's handling: the hand
        // that answers it waits for it from a timer of the question's loop.
        const QJsonObject texts = table(code);
        QString asked;
        bool answered = false;
        QTimer hand;
        QObject::connect(&hand, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (answered || !box || !box->windowHandle() || !box->windowHandle()->isExposed() ||
                QApplication::activeWindow() != box)
                return;
            for (QAbstractButton* button : box->buttons()) {
                if (button->text().remove('&') != texts.value("btn_later").toString())
                    continue;
                asked = box->windowTitle();
                answered = true;
                hand.stop();
                QApplication::processEvents();
                shot(QStringLiteral("question-%1").arg(code), box->frameGeometry().adjusted(-2, -2, 2, 2));
                clickAt(button->mapToGlobal(button->rect().center()));
            }
        });
        hand.start(50);
        ASSERT_TRUE(clickAt(at));
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            return answered && !QApplication::activeModalWidget() && LanguageManager::shared().currentLanguageCode() == code;
        })) << "no question answered with Later, or " << code.toStdString() << " not taken";
        EXPECT_EQ(asked, texts.value("settings.language.restart.title").toString()) << "the question is not in " << code.toStdString();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return QApplication::activeWindow() == window; }));
        xdotool({"key", "Escape"});
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return !window->isVisible(); })) << "Escape left Settings open";
    }

    void shot(const QString& name, QRect frame) const
    {
        const QString folder = qEnvironmentVariable("PELLOQUIN_JOURNEY_SHOTS");
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        const QRect area = frame.intersected(QGuiApplication::primaryScreen()->geometry());
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QStringLiteral("%1/live-%2.png").arg(folder, name));
    }

    std::unique_ptr<AppDelegate> delegate;
    QString start;
};

TEST_F(LiveLanguageChange, TheMenusLookAsAfterAFreshStartInTheLanguageTheyWereBuiltIn)
{
    for (const auto& [from, path] : {std::pair{"en", QStringList{"ar", "en"}}, std::pair{"ar", QStringList{"en"}}}) {
        SCOPED_TRACE(std::string("a start in ") + from);
        ASSERT_NO_FATAL_FAILURE(startIn(QString::fromLatin1(from)));
        ASSERT_GE(toolsIndex(), 0);
        const QList<QImage> fresh = pictures(QStringLiteral("fresh"));
        for (const QString& to : path) {
            SCOPED_TRACE("after the change to " + to.toStdString());
            ASSERT_NO_FATAL_FAILURE(chooseInSettings(to));
            const QList<QImage> changed = pictures(QStringLiteral("after-") + to);
            ASSERT_EQ(changed.size(), fresh.size());
            for (qsizetype i = 0; i < fresh.size(); ++i)
                EXPECT_TRUE(!fresh.at(i).isNull() && changed.at(i) == fresh.at(i))
                    << "menu " << i << " differs from a fresh start in " << from;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TenLanguages, LanguagesJourney,
                         ::testing::Values("en", "de", "fr", "es", "pt", "ru", "ar", "hi", "ja", "zh-Hans"),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param);
                             return name.remove('-').toStdString();
                         });
