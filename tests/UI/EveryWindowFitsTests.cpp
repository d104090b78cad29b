// Every window of ours fits the common screens at 1x and 2x in every
// language: inside the screen's free area, every text whole, nothing left to
// scroll; every alert and every notice of ours too, where a long text may
// scroll only once the box has taken the screen's height, its buttons always
// in sight. The windows, alerts and notices come from tables; a look through
// the program's sources for each way a window is made, an alert raised or a
// notice told finds any the tables lack, so a new one cannot slip past.
#include "Capture/PreviewWindowController.h"
#include "Core/LanguageManager.h"
#include "Platform/MessageBoxAlert.h"
#include "UI/AboutWindowController.h"
#include "UI/MainWindow.h"
#include "UI/NoticeWindow.h"
#include "UI/OnboardingWindowController.h"
#include "UI/PreferencesWindowController.h"
#include "UI/RewardsWindowController.h"
#include "UI/WelcomeWindowController.h"
#include "UI/WindowPlacement.h"
#include "Utilities/PermissionManager.h"
#include "support/FakePermissionSource.h"
#include "support/FakeScreenRoom.h"
#include "support/TestEnvironment.h"
#include "support/TextFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One window as the program makes it, and the source file that makes it.
struct Maker {
    QString source;  // below src/
    std::function<std::shared_ptr<QWidget>()> make;
};

std::vector<Maker> makers(PermissionManager* permissions)
{
    const auto pane = [](int index) {
        return [index] {
            auto window = std::make_unique<PreferencesWindowController>();
            window->selectPane(index);
            return std::unique_ptr<QWidget>(std::move(window));
        };
    };
    return {
        {"UI/WelcomeWindowController.cpp", [] { return std::make_unique<WelcomeWindowController>(); }},
        {"UI/OnboardingWindowController.cpp", [permissions] { return std::make_unique<OnboardingWindowController>(permissions); }},
        {"UI/PreferencesWindowController.cpp", pane(PreferencesWindowController::general)},
        {"UI/PreferencesWindowController.cpp", pane(PreferencesWindowController::appearance)},
        {"UI/PreferencesWindowController.cpp", pane(PreferencesWindowController::tools)},
        {"UI/PreferencesWindowController.cpp", pane(PreferencesWindowController::permissions)},
        {"UI/AboutWindowController.cpp",
         [] { return std::make_unique<AboutWindowController>(nullptr, QStringList{LanguageManager::shared().currentLanguageCode()}); }},
        {"UI/RewardsWindowController.cpp", [] { return std::make_unique<RewardsWindowController>(); }},
        {"UI/MainWindow.h", [] { return std::make_unique<MainWindow>(); }},
        {"Capture/PreviewWindowController.cpp",
         [] {
             // The window belongs to its controller, which goes with it.
             auto controller = std::make_shared<PreviewWindowController>(QSize(480, 320));
             return std::shared_ptr<QWidget>(controller, controller->window());
         }},
    };
}

// Windows of ours that are not made to fit the screen, and why.
const QSet<QString> notFitted = {
    // Qt's own file dialogs size themselves by the real screen under them,
    // which the pretend screens here cannot steer.
    "Platform/FileDialogSavePanel.cpp", "UI/GeneralPreferencesViewController.cpp",
    // It shows the program's alerts, each tried below with its texts.
    "Platform/MessageBoxAlert.cpp",
    // Captures and what is drawn over them take the size of the part of the
    // screen the user chose, or the size the user gives them.
    "Overlay/OverlayWindow.cpp", "UI/StickyNoteWindow.cpp",
    "UI/TextSelectionOverlay+Toolbar.cpp",
    // Notices are tried with the texts they tell, below.
    "UI/NoticeWindow.cpp"};

QString sourceRoot()
{
    return TestEnvironment::sourceDir() + QStringLiteral("/src/");
}

// Each source file of the program below src/, with its code.
void forEachSource(const std::function<void(const QString& path, const QString& code)>& visit)
{
    QDirIterator files(sourceRoot(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            visit(path.mid(sourceRoot().size()), QString::fromUtf8(file.readAll()));
    }
}

// The source files that make a top-level window the window manager sees: a
// widget made as a window, dialog or tool window (not bypassing the window
// manager), a main window, a dialog class, a message box or a file dialog.
QSet<QString> sourcesMakingWindows()
{
    static const QRegularExpression windowFlags(
        QStringLiteral(R"(\b(QWidget|QLabel|QFrame)\s*>?\s*\([^;{]*\bQt::(Window|Dialog|Tool|SplashScreen)\b[^;{]*[;{])"));
    static const QRegularExpression otherKinds(
        QStringLiteral(R"(public\s+(QMainWindow|QDialog)\b|QMessageBox\s+\w+\s*[;({]|new\s+(QMessageBox|QFileDialog|QDialog)\b)"));
    QSet<QString> found;
    forEachSource([&](const QString& path, const QString& code) {
        bool window = otherKinds.match(code).hasMatch();
        for (auto match = windowFlags.globalMatch(code); match.hasNext() && !window;)
            window = !match.next().captured(0).contains(QLatin1String("X11BypassWindowManagerHint"));
        if (window)
            found << path;
    });
    return found;
}

QJsonObject englishTable()
{
    QFile file(QStringLiteral(":/strings/en.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// What one place of the program tells the user: the keys of its texts.
struct Told {
    QString source;
    QStringList titles;   // keys ending in "_title"
    QStringList buttons;  // "ok" and keys starting "btn_"
    QStringList bodies;   // every other key
};

// Every place that raises an alert or tells a notice, with the texts named
// where it does: an alert's request and its run, a notice's telling.
std::vector<Told> placesTelling(const QRegularExpression& start)
{
    static const QRegularExpression quoted(QStringLiteral(R"re("([a-z][a-z0-9_#]*)")re"));
    const QJsonObject table = englishTable();
    std::vector<Told> found;
    forEachSource([&](const QString& path, const QString& code) {
        for (auto match = start.globalMatch(code); match.hasNext();) {
            // The request and its texts come within a few lines of where it starts.
            const QString near = code.mid(match.next().capturedStart(), 700);
            Told told{path, {}, {}, {}};
            for (auto key = quoted.globalMatch(near); key.hasNext();) {
                const QString name = key.next().captured(1);
                if (!table.contains(name))
                    continue;
                QStringList& kind = name.endsWith(QLatin1String("_title"))                             ? told.titles
                                    : name == QLatin1String("ok") || name.startsWith(QLatin1String("btn_")) ? told.buttons
                                                                                                            : told.bodies;
                if (!kind.contains(name))
                    kind << name;
            }
            found.push_back(told);
        }
    });
    return found;
}

std::vector<Told> placesRaisingAlerts()
{
    return placesTelling(QRegularExpression(QStringLiteral(R"(Alert::Request\b|\b[aA]lert(::shared)?\(\)\.run\(\s*\{)")));
}

std::vector<Told> placesTellingNotices()
{
    return placesTelling(QRegularExpression(QStringLiteral(R"(\.tell\(\s*UserNotices::Topic)")));
}

// Alerts whose text the program puts together rather than takes from one key.
const QMap<QString, std::function<Alert::Request()>> composedAlerts = {
    {"UI/AboutWindowController.cpp",
     [] {
         return Alert::Request{Alert::Style::Informational, LanguageManager::shared().string("btn_licenses"),
                               AboutWindowController::licensesText(), {LanguageManager::shared().string("ok")}};
     }},
};

// The places that tell in English only, before any language is chosen.
const QSet<QString> untranslatedAlerts = {"App/PelloquinApp.cpp", "UI/GeneralPreferencesViewController+Language.cpp"};

// Every alert a place in `told` can raise in the current language: each of
// its texts as the body, under its longest title, with its buttons.
std::vector<Alert::Request> alertsOf(const std::vector<Told>& places)
{
    LanguageManager& language = LanguageManager::shared();
    std::vector<Alert::Request> requests;
    for (const Told& told : places) {
        QString title = QStringLiteral("Pelloquin");
        for (const QString& key : told.titles)
            if (language.string(key).size() > title.size())
                title = language.string(key);
        QStringList buttons;
        for (const QString& key : told.buttons)
            buttons << language.string(key);
        for (const QString& key : told.bodies + told.titles)
            requests.push_back({Alert::Style::Warning, title, language.string(key), buttons});
        if (composedAlerts.contains(told.source))
            requests.push_back(composedAlerts.value(told.source)());
    }
    return requests;
}

class EveryWindowFits : public ::testing::Test {
protected:
    void TearDown() override
    {
        LanguageManager::shared().setLanguage("en");
        FakeScreenRoom::set(std::nullopt);
    }
};

}  // namespace

TEST_F(EveryWindowFits, TheTablesHoldEveryWindowAlertAndNotice)
{
    FakePermissionSource source;
    PermissionManager permissions(&source);
    QSet<QString> covered = notFitted;
    for (const Maker& maker : makers(&permissions))
        covered << maker.source;
    const QSet<QString> windows = sourcesMakingWindows();
    ASSERT_TRUE(windows.contains("UI/AboutWindowController.cpp") && windows.contains("UI/NoticeWindow.cpp"))
        << "the look through the sources misses windows it must find";
    for (const QString& source : windows)
        EXPECT_TRUE(covered.contains(source)) << source.toStdString() << " makes a window the fit test does not try";
    for (const QString& source : notFitted)
        EXPECT_TRUE(windows.contains(source)) << source.toStdString() << " no longer makes a window: the table is out of date";

    // An alert or notice whose texts the look cannot find would be tried
    // with none of them.
    for (const Told& told : placesRaisingAlerts())
        EXPECT_TRUE(!told.bodies.isEmpty() || !told.titles.isEmpty() || composedAlerts.contains(told.source)
                    || untranslatedAlerts.contains(told.source))
            << told.source.toStdString() << " raises an alert whose texts the fit test does not find";
    for (const Told& told : placesTellingNotices())
        EXPECT_FALSE(told.bodies.isEmpty() && told.titles.isEmpty())
            << told.source.toStdString() << " tells a notice whose texts the fit test does not find";
    ASSERT_FALSE(placesTellingNotices().empty());
}

// Each window shown as the program shows it, and every other window of ours
// it opens with it, checked on each common screen in each language.
TEST_F(EveryWindowFits, EveryWindowFitsCommonScreensAtOneAndTwoTimesInEveryLanguage)
{
    FakePermissionSource source;
    PermissionManager permissions(&source);
    for (const TextFit::CommonScreen& screen : TextFit::commonScreens()) {
        FakeScreenRoom::set(screen.logical(), screen.scale);
        const QSize room = WindowPlacement::availableRoom();
        for (const auto& language : LanguageManager::shared().availableLanguages()) {
            if (language.code == QLatin1String("system"))
                continue;
            LanguageManager::shared().setLanguage(language.code);
            for (const Maker& maker : makers(&permissions)) {
                SCOPED_TRACE(screen.name() + ", " + language.code.toStdString() + ", " + maker.source.toStdString());
                const std::shared_ptr<QWidget> window = maker.make();
                window->show();
                ASSERT_TRUE(TestEnvironment::waitFor([&] { return window->isVisible(); }));
                for (QWidget* shown : QApplication::topLevelWidgets()) {
                    if (!shown->isVisible() || shown->windowType() == Qt::Popup || shown->windowType() == Qt::ToolTip)
                        continue;
                    SCOPED_TRACE(shown->metaObject()->className());
                    ASSERT_NO_FATAL_FAILURE(TextFit::expectWholeInRoom(*shown, room));
                }
            }
        }
    }
}

// Each alert of the program as its real message box shows it, on each common
// screen in each language: inside the screen's free area, every text whole,
// every button in the box; a text scrolls only where even the box as tall as
// the screen allows cannot hold it (the licences), and then to its end.
TEST_F(EveryWindowFits, EveryAlertFitsCommonScreensAtOneAndTwoTimesInEveryLanguage)
{
    const std::vector<Told> places = placesRaisingAlerts();
    for (const TextFit::CommonScreen& screen : TextFit::commonScreens()) {
        FakeScreenRoom::set(screen.logical(), screen.scale);
        const QSize room = WindowPlacement::availableRoom();
        for (const auto& language : LanguageManager::shared().availableLanguages()) {
            if (language.code == QLatin1String("system"))
                continue;
            LanguageManager::shared().setLanguage(language.code);
            for (const Alert::Request& request : alertsOf(places)) {
                SCOPED_TRACE(screen.name() + ", " + language.code.toStdString() + ", " + request.informativeText.left(50).toStdString());
                QMessageBox box;
                const QList<QAbstractButton*> buttons = MessageBoxAlert::prepare(box, request);
                box.show();
                ASSERT_TRUE(TestEnvironment::waitFor([&] { return box.isVisible(); }));
                EXPECT_LE(box.width(), room.width());
                EXPECT_LE(box.height(), room.height());
                EXPECT_TRUE(TextFit::clippedTexts(&box).isEmpty()) << TextFit::clippedTexts(&box).join("; ").toStdString();
                for (const QAbstractButton* button : buttons)
                    EXPECT_TRUE(button->isVisible() && box.rect().contains(button->geometry().translated(button->parentWidget()->mapTo(&box, QPoint()))))
                        << button->text().toStdString() << " is out of sight";
                for (QScrollArea* area : box.findChildren<QScrollArea*>()) {
                    if (!area->isVisible() || area->verticalScrollBar()->maximum() == 0)
                        continue;
                    EXPECT_GE(box.height(), room.height() * 3 / 4) << "the text scrolls in a box that had room to grow";
                    EXPECT_TRUE(area->verticalScrollBar()->isVisible()) << "the text runs on with no way to scroll to it";
                }
                box.close();
            }
        }
    }
}

// Each notice the program tells where the desktop has no notification
// service, in its window of ours, on each common screen in each language.
TEST_F(EveryWindowFits, EveryNoticeFitsCommonScreensAtOneAndTwoTimesInEveryLanguage)
{
    const std::vector<Told> places = placesTellingNotices();
    for (const TextFit::CommonScreen& screen : TextFit::commonScreens()) {
        FakeScreenRoom::set(screen.logical(), screen.scale);
        const QSize room = WindowPlacement::availableRoom();
        for (const auto& language : LanguageManager::shared().availableLanguages()) {
            if (language.code == QLatin1String("system"))
                continue;
            LanguageManager::shared().setLanguage(language.code);
            for (const Alert::Request& request : alertsOf(places)) {
                SCOPED_TRACE(screen.name() + ", " + language.code.toStdString() + ", " + request.informativeText.left(50).toStdString());
                QPointer<NoticeWindow> notice = NoticeWindow::present(request.messageText, request.informativeText);
                ASSERT_NO_FATAL_FAILURE(TextFit::expectWholeInRoom(*notice, room));
                notice->close();
                ASSERT_TRUE(TestEnvironment::waitFor([&] { return notice.isNull(); }));
            }
        }
    }
}
