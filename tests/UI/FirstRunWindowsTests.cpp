// The welcome and permission windows a new user meets first: whole texts in
// every language, our own pictures, and the keyboard ready for Return.
#include "Core/LanguageManager.h"
#include "support/FakePermissionSource.h"
#include "UI/ElidedLabel.h"
#include "UI/OnboardingWindowController.h"
#include "UI/PermissionCardView.h"
#include "UI/WelcomeWindowController.h"
#include "UI/WindowPlacement.h"
#include "Utilities/PermissionManager.h"
#include "support/FakeScreenRoom.h"
#include "support/TestEnvironment.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList languageCodes()
{
    QStringList codes;
    for (const auto& language : LanguageManager::shared().availableLanguages())
        if (language.code != QLatin1String("system"))
            codes << language.code;
    return codes;
}

// Every QLabel that carries a picture, and whether the picture is there.
int emptyPictures(const QWidget* window)
{
    int empty = 0;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->text().isEmpty() && label->pixmap().isNull() && label->isVisibleTo(window))
            ++empty;
    return empty;
}

bool insideScreen(const QWidget* window)
{
    const QRect screen = window->screen()->availableGeometry();
    return screen.contains(window->geometry());
}

// The window shows its content whole, or, where the screen is too low for
// it, is as tall as the screen allows and scrolls; either way its primary
// button shows whole, outside the scrolling part.
void expectFitsWithItsButtonInSight(const QWidget* window, const QPushButton* primary, const QString& code)
{
    const auto* area = window->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // The scroll bar settles with the layout, a moment after the show.
    const bool settled = TestEnvironment::waitFor([&] {
        return !area->verticalScrollBar()->isVisible() || window->height() >= WindowPlacement::availableRoom().height();
    });
    EXPECT_TRUE(settled) << code.toStdString() << ": scrolls at " << window->height() << " high, yet the screen has room";
    EXPECT_FALSE(area->isAncestorOf(primary)) << code.toStdString() << ": the button scrolls away";
    EXPECT_TRUE(primary->isVisibleTo(window));
    const QRect shown(primary->mapTo(window, QPoint(0, 0)), primary->size());
    EXPECT_TRUE(window->rect().contains(shown)) << code.toStdString() << ": the button is cut";
}

// Whether `label` shows its whole text: not ended in "…", and, wrapped, as
// tall as its lines need.
bool showsWhole(const QLabel* label)
{
    if (qobject_cast<const ElidedLabel*>(label))  // one line, ended in "…" where it is too narrow
        return label->fontMetrics().elidedText(label->text(), Qt::ElideRight, label->contentsRect().width()) == label->text();
    if (label->wordWrap())
        return label->height() >= label->heightForWidth(label->width());
    return label->width() >= label->sizeHint().width();
}

// Shown on the screen's free area, the window shows all of its content with
// nothing left to scroll.
void expectWholeWithoutScrolling(QWidget& window, const QString& code)
{
    SCOPED_TRACE(code.toStdString());
    TextFit::expectWholeWithoutScrolling(window, WindowPlacement::availableRoom());
}

class FirstRunWindows : public ::testing::Test {
protected:
    void TearDown() override
    {
        LanguageManager::shared().setLanguage("en");
        FakeScreenRoom::set(std::nullopt);
    }
};

}  // namespace

TEST_F(FirstRunWindows, WelcomeShowsEveryTextWholeAndEveryPictureInEveryLanguage)
{
    for (const QString& code : languageCodes()) {
        LanguageManager::shared().setLanguage(code);
        WelcomeWindowController welcome;
        welcome.show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return welcome.isVisible(); }));
        EXPECT_TRUE(TextFit::clippedTexts(&welcome).isEmpty())
            << code.toStdString() << ": " << TextFit::clippedTexts(&welcome).join("; ").toStdString();
        EXPECT_EQ(emptyPictures(&welcome), 0) << code.toStdString();
        EXPECT_TRUE(insideScreen(&welcome)) << code.toStdString();
        EXPECT_FALSE(welcome.windowTitle().isEmpty());
        expectFitsWithItsButtonInSight(&welcome, welcome.getStartedButton(), code);
    }
}

TEST_F(FirstRunWindows, ReturnOnTheWelcomeWindowPressesGetStarted)
{
    struct Recorder : WelcomeWindowDelegate {
        int clicks = 0;
        void welcomeWindowDidClickGetStarted() override { ++clicks; }
        void openPrivacyPolicy() override {}
        void openTermsOfUse() override {}
    } recorder;
    WelcomeWindowController welcome;
    welcome.delegate = &recorder;
    welcome.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return welcome.isActiveWindow(); }));
    ASSERT_EQ(QApplication::focusWidget(), welcome.getStartedButton());
    // Where the window system delivers the key: the focused widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(recorder.clicks, 1);
}

TEST_F(FirstRunWindows, PermissionCardsShowTheirCheckAndTheirWholeTexts)
{
    FakePermissionSource source;
    PermissionManager permissions(&source);
    source.screenRecording = true;
    for (const QString& code : languageCodes()) {
        LanguageManager::shared().setLanguage(code);
        OnboardingWindowController onboarding(&permissions);
        onboarding.show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return onboarding.isVisible(); }));
        EXPECT_TRUE(TextFit::clippedTexts(&onboarding).isEmpty())
            << code.toStdString() << ": " << TextFit::clippedTexts(&onboarding).join("; ").toStdString();
        EXPECT_EQ(emptyPictures(&onboarding), 0) << code.toStdString();
        EXPECT_TRUE(insideScreen(&onboarding)) << code.toStdString();
        expectFitsWithItsButtonInSight(&onboarding, onboarding.continueButton(), code);
        const auto cards = onboarding.findChildren<PermissionCardView*>();
        ASSERT_EQ(cards.size(), 2);
        EXPECT_TRUE(cards[0]->isGranted());  // screen recording: the check mark shows
        EXPECT_FALSE(cards[1]->isGranted());
        // Each card's title and whole explanation: cut to one line, the
        // second lost the words that say it is optional.
        for (const PermissionCardView* card : cards) {
            for (const char* name : {"cardTitle", "cardDescription"}) {
                const auto* label = card->findChild<QLabel*>(name);
                ASSERT_NE(label, nullptr) << name;
                EXPECT_TRUE(showsWhole(label)) << code.toStdString() << ": " << label->text().toStdString();
                EXPECT_TRUE(card->rect().contains(QRect(label->mapTo(card, QPoint(0, 0)), label->size())))
                    << code.toStdString() << ": " << label->text().toStdString();
            }
        }
    }
}

// A long explanation wraps onto as many lines as it needs, and the card grows
// to hold them; a short one keeps the card at its designed height.
TEST_F(FirstRunWindows, APermissionCardGrowsToShowItsWholeExplanation)
{
    const QString longText = "A description far too long to be shown on the one line that a card has room for, "
                             "so it wraps onto the lines it needs instead of being cut off";
    PermissionCardView shortCard("keyboard", "Accessibility", "Short.", false);
    PermissionCardView longCard("keyboard", "Accessibility", longText, true);
    for (PermissionCardView* card : {&shortCard, &longCard}) {
        card->adjustSize();
        card->show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return card->isVisible(); }));
        const auto* description = card->findChild<QLabel*>("cardDescription");
        ASSERT_NE(description, nullptr);
        EXPECT_TRUE(showsWhole(description));
        EXPECT_EQ(card->width(), 460);
    }
    EXPECT_EQ(shortCard.height(), 80);
    EXPECT_GT(longCard.height(), 80);
}

// On a 1366x768 screen at 2x (683x384 logical pixels), the welcome window
// shows what the program does, all of it, without scrolling, in every
// language, not a scrolling part that shows only the icon and the title.
TEST_F(FirstRunWindows, WelcomeShowsItsFeaturesWithoutScrollingOnASmallScreenAt2x)
{
    FakeScreenRoom::set(QSize(1366, 768) / 2);
    for (const QString& code : languageCodes()) {
        LanguageManager::shared().setLanguage(code);
        WelcomeWindowController welcome;
        expectWholeWithoutScrolling(welcome, code);
        const auto* features = welcome.findChild<QWidget*>("features");
        ASSERT_NE(features, nullptr);
        const auto* area = welcome.findChild<QScrollArea*>();
        EXPECT_TRUE(area->viewport()->rect().contains(QRect(features->mapTo(area->viewport(), QPoint(0, 0)), features->size())))
            << code.toStdString();
        expectFitsWithItsButtonInSight(&welcome, welcome.getStartedButton(), code);
    }
}

namespace {

// Where `widget` shows inside `window`.
QRect placeIn(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// `widget` shows whole inside the part of its scroll area in view.
bool inView(const QWidget* widget, const QScrollArea* area)
{
    return area->viewport()->rect().contains(QRect(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size()));
}

}  // namespace

// On the common screens at 1x and 2x, in every language, each first-run
// window shows all it holds without scrolling: the welcome window its
// features with Get Started close below them (at 2x on 1920x1080 an empty
// band of 180 points lay between them), the permissions window both of its
// cards (at 2x on 1366x768 the second, optional one was out of view).
TEST_F(FirstRunWindows, EveryLanguageShowsEachWindowWholeOnCommonScreensAtOneAndTwoTimes)
{
    FakePermissionSource source;
    PermissionManager permissions(&source);
    for (const TextFit::CommonScreen& screen : TextFit::commonScreens()) {
        FakeScreenRoom::set(screen.logical(), screen.scale);
        const QSize room = WindowPlacement::availableRoom();
        for (const QString& code : languageCodes()) {
            SCOPED_TRACE(screen.name() + ", " + code.toStdString());
            LanguageManager::shared().setLanguage(code);
            {
                WelcomeWindowController welcome;
                ASSERT_NO_FATAL_FAILURE(TextFit::expectWholeWithoutScrolling(welcome, room));
                const auto* area = welcome.findChild<QScrollArea*>();
                const auto* features = welcome.findChild<QWidget*>("features");
                ASSERT_NE(features, nullptr);
                EXPECT_TRUE(inView(features, area));
                expectFitsWithItsButtonInSight(&welcome, welcome.getStartedButton(), code);
                // The column's spacing and the footer's margin lie between
                // the features and the button (40 points), and nothing more.
                const int band = placeIn(welcome.getStartedButton(), &welcome).top() - placeIn(features, &welcome).bottom();
                EXPECT_LE(band, 60) << "an empty band between the features and Get Started";
            }
            // Granted, as on this desktop, and not, where each card's Grant
            // button leaves its explanation less room.
            for (const bool granted : {true, false}) {
                SCOPED_TRACE(granted ? "granted" : "not granted");
                source.screenRecording = granted;
                source.accessibility = granted;
                OnboardingWindowController onboarding(&permissions);
                ASSERT_NO_FATAL_FAILURE(TextFit::expectWholeWithoutScrolling(onboarding, room));
                const auto* area = onboarding.findChild<QScrollArea*>();
                const auto cards = onboarding.findChildren<PermissionCardView*>();
                ASSERT_EQ(cards.size(), 2);
                for (const PermissionCardView* card : cards)
                    EXPECT_TRUE(inView(card, area)) << "a card out of view: " << placeIn(card, area->viewport()).y();
                expectFitsWithItsButtonInSight(&onboarding, onboarding.continueButton(), code);
            }
        }
    }
}
