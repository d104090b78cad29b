// Every window of ours that a window manager frames with a title bar fits
// the common screens at 1x and 2x in every language: inside the screen's
// free area, every text whole, nothing left to scroll. The windows come from
// one table; a look through the program's sources for each way a titled
// window is made finds any window the table lacks, so a new window cannot
// slip past the test.
#include "Core/LanguageManager.h"
#include "UI/AboutWindowController.h"
#include "UI/MainWindow.h"
#include "UI/OnboardingWindowController.h"
#include "UI/PreferencesWindowController.h"
#include "UI/RewardsWindowController.h"
#include "UI/WelcomeWindowController.h"
#include "UI/WindowPlacement.h"
#include "Utilities/PermissionManager.h"
#include "support/FakePermissionSource.h"
#include "support/TestEnvironment.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One window as the program makes it, and the source file that makes it.
struct Maker {
    QString source;  // below src/
    std::function<std::unique_ptr<QWidget>()> make;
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
    };
}

// Qt's own dialogs, the file dialogs and the alerts' message boxes, take
// their size from the real screen under them (a message box fixes its own
// size when shown), which the pretend screens here cannot steer.
const QSet<QString> qtsOwnDialogs = {"Platform/FileDialogSavePanel.cpp", "UI/GeneralPreferencesViewController.cpp",
                                     "Platform/MessageBoxAlert.cpp"};

// The source files that make a window with a title bar: a widget made as a
// window or dialog (not frameless, not bypassing the window manager), a
// main window, a dialog class, a message box or a file dialog.
QSet<QString> sourcesMakingTitledWindows()
{
    static const QRegularExpression windowFlags(QStringLiteral(R"(QWidget\s*\([^;{]*\bQt::(Window|Dialog)\b[^;{]*\{)"));
    static const QRegularExpression otherKinds(
        QStringLiteral(R"(public\s+(QMainWindow|QDialog)\b|QMessageBox\s+\w+\s*[;({]|new\s+(QMessageBox|QFileDialog|QDialog)\b)"));
    QSet<QString> found;
    const QString root = TestEnvironment::sourceDir() + QStringLiteral("/src/");
    QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString code = QString::fromUtf8(file.readAll());
        bool titled = otherKinds.match(code).hasMatch();
        for (auto match = windowFlags.globalMatch(code); match.hasNext() && !titled;) {
            const QString flags = match.next().captured(0);
            titled = !flags.contains(QLatin1String("FramelessWindowHint")) && !flags.contains(QLatin1String("X11BypassWindowManagerHint"));
        }
        if (titled)
            found << path.mid(root.size());
    }
    return found;
}

class EveryWindowFits : public ::testing::Test {
protected:
    void TearDown() override
    {
        LanguageManager::shared().setLanguage("en");
        WindowPlacement::setVisibleAreaForTesting(std::nullopt);
    }
};

}  // namespace

TEST_F(EveryWindowFits, TheTableHoldsEveryWindowWithATitleBar)
{
    FakePermissionSource source;
    PermissionManager permissions(&source);
    QSet<QString> covered = qtsOwnDialogs;
    for (const Maker& maker : makers(&permissions))
        covered << maker.source;
    const QSet<QString> titled = sourcesMakingTitledWindows();
    ASSERT_GE(titled.size(), 6) << "the look through the sources found too little to be right";
    for (const QString& source : titled)
        EXPECT_TRUE(covered.contains(source)) << source.toStdString() << " makes a window the fit test does not try";
}

// Each window shown as the program shows it, and every other window of ours
// it opens with it, checked on each common screen in each language.
TEST_F(EveryWindowFits, EveryWindowFitsCommonScreensAtOneAndTwoTimesInEveryLanguage)
{
    FakePermissionSource source;
    PermissionManager permissions(&source);
    for (const TextFit::CommonScreen& screen : TextFit::commonScreens()) {
        WindowPlacement::setVisibleAreaForTesting(screen.logical(), screen.scale);
        const QSize room = WindowPlacement::availableRoom();
        for (const auto& language : LanguageManager::shared().availableLanguages()) {
            if (language.code == QLatin1String("system"))
                continue;
            LanguageManager::shared().setLanguage(language.code);
            for (const Maker& maker : makers(&permissions)) {
                SCOPED_TRACE(screen.name() + ", " + language.code.toStdString() + ", " + maker.source.toStdString());
                const std::unique_ptr<QWidget> window = maker.make();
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
