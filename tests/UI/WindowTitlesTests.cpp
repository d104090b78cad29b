// Every window a user meets in a window list, a taskbar or a switcher is
// named in the user's language, from the tables: never a title written in
// the code.
#include "Capture/PreviewWindowController.h"
#include "Core/LanguageManager.h"
#include "Platform/Desktop.h"
#include "UI/AboutWindowController.h"
#include "UI/MainWindow.h"
#include "UI/OnboardingWindowController.h"
#include "UI/PreferencesWindowController.h"
#include "UI/StickyNoteWindow.h"
#include "UI/WelcomeWindowController.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The texts of table `code` a title may be: each text, and each text whose
// one argument is the program's name ("Welcome to %1").
QSet<QString> tableTexts(const QString& code)
{
    QFile file(QStringLiteral(":/strings/%1.json").arg(code));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << code.toStdString();
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    QSet<QString> texts;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString text = it.value().toString();
        texts << text;
        if (text.contains(QLatin1String("%1")) && !text.contains(QLatin1String("%2")))
            texts << text.arg(table.value(QStringLiteral("app_name")).toString());
    }
    return texts;
}

class WindowTitles : public ::testing::Test {
protected:
    void TearDown() override { LanguageManager::shared().setLanguage("en"); }
    Desktop desktop{QList<Desktop::QtScreen>{{1, QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 1.0, "fake"}}};
};

}  // namespace

TEST_F(WindowTitles, EveryWindowAUserCanSwitchToIsNamedFromTheTableOfTheChosenLanguage)
{
    for (const auto& language : LanguageManager::shared().availableLanguages()) {
        if (language.code == QLatin1String("system"))
            continue;
        LanguageManager::shared().setLanguage(language.code);
        const QSet<QString> texts = tableTexts(language.code);

        std::vector<std::unique_ptr<QWidget>> windows;
        windows.push_back(std::make_unique<MainWindow>());
        windows.push_back(std::make_unique<StickyNoteWindow>(GlobalPoint{300, 200}, &desktop));
        windows.push_back(std::make_unique<PreferencesWindowController>());
        windows.push_back(std::make_unique<AboutWindowController>(nullptr, QStringList{language.code}));
        windows.push_back(std::make_unique<WelcomeWindowController>());
        windows.push_back(std::make_unique<OnboardingWindowController>());
        PreviewWindowController preview(PreviewWindowController::defaultSize, &desktop);

        // Every top-level window that now exists and that the window manager
        // lists, the ones these made of their own included.
        int checked = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) || window->windowType() == Qt::Popup ||
                window->windowType() == Qt::ToolTip || window->windowType() == Qt::Desktop)
                continue;
            ++checked;
            const QString title = window->windowTitle();
            EXPECT_TRUE(texts.contains(title)) << language.code.toStdString() << ": " << window->metaObject()->className()
                                               << " is titled \"" << title.toStdString() << "\", which is no text of its table";
        }
        EXPECT_GE(checked, 7) << language.code.toStdString();
    }
}
