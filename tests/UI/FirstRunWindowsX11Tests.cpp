// The first-run windows on a real 1920x1080 desktop with its window manager,
// at 1x: there is room for each of them whole in every language, so none
// may scroll, and each shows its primary button.
#include "Core/LanguageManager.h"
#include "support/FakePermissionSource.h"
#include "support/TestEnvironment.h"
#include "UI/OnboardingWindowController.h"
#include "UI/WelcomeWindowController.h"
#include "Utilities/PermissionManager.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Shown, laid out and not scrolling, with `primary` whole inside the window.
void expectWholeWithoutScrolling(QWidget& window, const QPushButton* primary, const QString& code)
{
    SCOPED_TRACE(code.toStdString() + " " + window.windowTitle().toStdString());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
    const auto* area = window.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // The scroll bar settles with the layout, a moment after the show.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !area->verticalScrollBar()->isVisible(); }))
        << "scrolls at " << window.height() << " high";
    EXPECT_TRUE(window.rect().contains(QRect(primary->mapTo(&window, QPoint(0, 0)), primary->size())));
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.geometry()));
}

}  // namespace

TEST(FirstRunWindowsOnADesktop, EveryLanguageShowsWholeWithoutScrolling)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    if (screen.height() < 1080)
        GTEST_SKIP() << "needs a 1080-line screen, this one is " << screen.height();
    FakePermissionSource source;
    source.screenRecording = true;
    PermissionManager permissions(&source);
    for (const auto& language : LanguageManager::shared().availableLanguages()) {
        if (language.code == "system")
            continue;
        LanguageManager::shared().setLanguage(language.code);
        WelcomeWindowController welcome;
        welcome.show();
        expectWholeWithoutScrolling(welcome, welcome.getStartedButton(), language.code);
        welcome.dismiss();
        OnboardingWindowController onboarding(&permissions);
        onboarding.show();
        expectWholeWithoutScrolling(onboarding, onboarding.continueButton(), language.code);
        onboarding.dismiss();
    }
    LanguageManager::shared().setLanguage("en");
}
