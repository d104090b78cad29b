/*
 * Builds the About window for chosen languages, finds its labels and buttons by object name, and
 * checks which delegate call, alert or mail each click brings about. The layout tests go through
 * the languages the manager offers and measure widths, clipping and scrolling, partly on pretended
 * screens. The language, the pretended screen and the environment are shared by the whole process,
 * so tests that change them set them back at their end.
 */
#include "UI/AboutWindowController.h"
#include "Core/AppConfig.h"
#include "Core/LanguageManager.h"
#include "support/FakeScreenRoom.h"
#include "support/ScriptedAlert.h"
#include "support/RecordingWorkspaceOpener.h"
#include "support/TestEnvironment.h"
#include "support/TextFit.h"
#include "UI/WindowPlacement.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Notes calls by method name and in order, so comparing the whole list also catches a button that
// calls twice.
struct RecordingAboutDelegate : AboutWindowDelegate {
    QStringList calls;
    void checkForUpdates() override { calls << "checkForUpdates"; }
    void showHelp() override { calls << "showHelp"; }
    void openPrivacyPolicy() override { calls << "openPrivacyPolicy"; }
    void openTermsOfUse() override { calls << "openTermsOfUse"; }
};

}  // namespace

TEST(AboutWindow, ShowsVersionBuildAndRightsAndItsButtonsReachTheDelegate)
{
    RecordingAboutDelegate delegate;
    AboutWindowController window(&delegate, {"en-US"});
    const auto* version = window.findChild<QLabel*>("aboutVersion");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), "Version " + AppConfig::appVersion() + " (Build " + AppConfig::appBuild() + ")");
    EXPECT_FALSE(window.iconView()->pixmap().isNull()) << "the icon is blank";
    EXPECT_TRUE(window.findChildren<QLabel*>().size() >= 5);

    const struct {
        const char* button;
        const char* title;
        const char* call;
    } buttons[] = {
        {"checkUpdatesButton", "Check for Updates…", "checkForUpdates"},
        {"helpButton", "Pelloquin Help", "showHelp"},
        {"privacyButton", "Privacy Policy", "openPrivacyPolicy"},
        {"termsButton", "Terms of Use", "openTermsOfUse"},
    };
    for (const auto& row : buttons) {
        auto* button = window.findChild<QPushButton*>(row.button);
        ASSERT_TRUE(button) << row.button;
        EXPECT_EQ(button->text(), QString::fromUtf8(row.title));
        EXPECT_EQ(button->accessibleName(), button->text());
        // Emptied before each click, so the comparison below sees this button's call alone.
        delegate.calls.clear();
        button->click();
        EXPECT_EQ(delegate.calls, QStringList{row.call});
    }
    // With English first in the list the button is not created at all, rather than hidden, so the
    // lookup gives null.
    EXPECT_EQ(window.findChild<QPushButton*>("reportTranslationButton"), nullptr);

    // Every text fits the window's width.
    window.show();
    // The size hint is the width a child asks for, not the width it got, so a text squeezed by the
    // layout still shows up as too wide.
    for (const QWidget* child : window.findChildren<QWidget*>())
        EXPECT_LE(child->sizeHint().width(), window.width()) << child->objectName().toStdString();
}

TEST(AboutWindow, TheLicencesNameEveryLinkedLibrary)
{
    ScriptedAlert alerts;
    AboutWindowController window(nullptr, {"en"});
    window.findChild<QPushButton*>("licensesButton")->click();
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.last().messageText, "Licenses");
    EXPECT_EQ(alerts.last().buttons, QStringList{"OK"});
    const QString text = alerts.last().informativeText;
    EXPECT_TRUE(text.startsWith("Pelloquin uses the following software:")) << text.toStdString();
    // A trailing space in a name makes the whole word match: "Qt " is not met by a line that
    // begins with "QtSvg".
    const struct {
        const char* library;
        const char* licence;
    } linked[] = {
        {"Qt ", "GNU Lesser General Public License v3"},
        {"OpenSSL ", "Apache License 2.0"},
        {"Tesseract OCR ", "Apache License 2.0"},
        {"Leptonica ", "BSD 2-Clause License"},
        {"libphonenumber", "Apache License 2.0"},
        {"libsecret ", "GNU Lesser General Public License v2.1 or later"},
        {"libcanberra ", "GNU Lesser General Public License v2.1 or later"},
        {"libxcb and Xlib", "MIT/X11 License"},
    };
    const QStringList lines = text.split('\n');
    for (const auto& row : linked) {
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(row.library); });
        ASSERT_NE(line, lines.end()) << row.library;
        EXPECT_TRUE(line->contains(row.licence)) << line->toStdString();
    }
    // qVersion gives the version of the Qt library loaded at run time, so a text built from the
    // version compiled against would fail where the two differ.
    EXPECT_TRUE(text.contains(QString::fromLatin1(qVersion())));
}

TEST(AboutWindow, TheTranslationNoteShowsForEveryLanguageButEnglish)
{
    // The first language alone decides: German before English shows the note, English before
    // German does not. An empty list and the "C" locale count as English.
    const struct {
        QStringList languages;
        bool note;
    } table[] = {
        {{"de-DE", "en-US"}, true}, {{"fr"}, true}, {{"en-AU", "de"}, false},
        {{"en-GB"}, false},         {{"en"}, false}, {{}, false}, {{"C"}, false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(AboutWindowController::translationNoteApplies(row.languages), row.note) << row.languages.join(",").toStdString();
        AboutWindowController window(nullptr, row.languages);
        EXPECT_EQ(window.findChild<QLabel*>("translationNote") != nullptr, row.note);
        EXPECT_EQ(window.findChild<QPushButton*>("reportTranslationButton") != nullptr, row.note);
    }
}

TEST(AboutWindow, TheTranslationMailKeepsSubjectAndBodyWhole)
{
    const QString subject = "Typo & more? a=b #1 100%";
    const QString body = "Where: Settings\nWhat: \"Sav&e\"?\n";
    const QUrl url = AboutWindowController::translationErrorMailURL("support@example.org", subject, body);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "support@example.org");
    const QString encoded = url.query(QUrl::FullyEncoded);
    // One & parts the two fields and each field has one =, so 1 and 2. Left unescaped, the & in
    // the subject and in the body and the = in the subject would make it 3 and 3, and the # would
    // cut off the rest as a fragment.
    EXPECT_EQ(encoded.count('&'), 1) << encoded.toStdString();
    EXPECT_EQ(encoded.count('='), 2) << encoded.toStdString();
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), subject);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), body);

    // The button hands the mail to the desktop.
    RecordingWorkspaceOpener opener;
    // German, because an English window has no such button to click.
    AboutWindowController window(nullptr, {"de"});
    window.findChild<QPushButton*>("reportTranslationButton")->click();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first().scheme(), "mailto");
    EXPECT_EQ(opener.opened.first().path(), AppConfig::supportEmail);
    EXPECT_EQ(QUrlQuery(opener.opened.first()).queryItemValue("subject", QUrl::FullyDecoded), "Pelloquin Translation Error");
}

TEST(AboutWindow, ClicksOnTheIconWithoutTheTestSwitchDoNothing)
{
    AboutWindowController window(nullptr, {"en"});
    qunsetenv("PELLOQUIN_ENABLE_TEST_CRASH");
    window.handleIconClick(Qt::AltModifier);
    qputenv("PELLOQUIN_ENABLE_TEST_CRASH", "yes");
    window.handleIconClick(Qt::AltModifier);
    qputenv("PELLOQUIN_ENABLE_TEST_CRASH", "1");
    window.handleIconClick(Qt::NoModifier);
    window.handleIconClick(Qt::ControlModifier | Qt::ShiftModifier);
    qunsetenv("PELLOQUIN_ENABLE_TEST_CRASH");
    // Nothing is compared above: the test passes by getting this far. It tries Alt with the
    // variable unset or "yes", and "1" without Alt, but not Alt together with "1".
    SUCCEED() << "still running";
}

// In the language chosen in Settings, whatever the system's: every text
// whole, the note on the translation for all but English, and one column of
// buttons of one width.
TEST(AboutWindow, EveryLanguageShowsItsTextsWholeWithButtonsOfOneWidth)
{
    for (const auto& language : LanguageManager::shared().availableLanguages()) {
        // "system" is not a language code, and the check of the note below would expect one for it
        // whatever language the window shows.
        if (language.code == "system")
            continue;
        SCOPED_TRACE(language.code.toStdString());
        LanguageManager::shared().setLanguage(language.code);
        // Built after the language is set, since a window keeps the texts it was opened with. No
        // list of languages is passed, so the note has to follow from the manager's language.
        AboutWindowController window(nullptr);
        window.show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isVisible(); }));
        EXPECT_TRUE(TextFit::clippedTexts(&window).isEmpty()) << TextFit::clippedTexts(&window).join("; ").toStdString();
        EXPECT_TRUE(window.screen()->availableGeometry().contains(window.geometry()));
        EXPECT_EQ(window.findChild<QLabel*>("translationNote") != nullptr, language.code != "en");
        const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
        // Five are there in every language: updates, help, privacy, terms and licences; the one
        // for translation errors makes six. The check also guards first() below, which needs a
        // list that is not empty.
        ASSERT_GE(buttons.size(), 5);
        for (const QPushButton* button : buttons)
            EXPECT_EQ(button->width(), buttons.first()->width()) << button->text().toStdString();
    }
    LanguageManager::shared().setLanguage("en");
}

// On the common screens at 1x and 2x About shows everything without
// scrolling in every language, the note on the translation and its button
// included, and keeps the designed single column wherever that fits (at 2x
// its compact form shows whole too, on 1366x768 as well).
TEST(AboutWindow, FitsCommonScreensAtOneAndTwoTimesWithoutScrollingInEveryLanguage)
{
    // Each common screen, and 1366x768 at 2x under a desktop's panel of 32
    // pixels (Xfce's at the top).
    std::vector<std::pair<TextFit::CommonScreen, int>> screens;
    for (const TextFit::CommonScreen& screen : TextFit::commonScreens())
        screens.emplace_back(screen, 0);
    screens.emplace_back(TextFit::CommonScreen{{1366, 768}, 2}, 32);
    // And beside xfce4-panel (28 pixels) in xfwm4's frame for 2x screens, 30
    // pixels taller than the allowance for a frame, which the compact form
    // must fit as well.
    screens.emplace_back(TextFit::CommonScreen{{1366, 768}, 2}, 28 + 30 + 2);
    for (const auto& [screen, panel] : screens) {
        // The panel comes off in the screen's own pixels, before the division by the scale. At 2x,
        // 1366x768 under 32 pixels leaves 683x368, and under 60 leaves 683x354.
        FakeScreenRoom::set(QSize(screen.pixels.width(), screen.pixels.height() - panel) / screen.scale,
                                                  screen.scale);
        for (const auto& language : LanguageManager::shared().availableLanguages()) {
            if (language.code == "system")
                continue;
            SCOPED_TRACE(screen.name() + (panel ? " under " + std::to_string(panel) + " pixels, " : ", ") + language.code.toStdString());
            LanguageManager::shared().setLanguage(language.code);
            // The manager sets the language of the texts, while the list passed in decides on the
            // note and its button, so both get the same code.
            AboutWindowController window(nullptr, {language.code});
            ASSERT_NO_FATAL_FAILURE(TextFit::expectWholeWithoutScrolling(window, WindowPlacement::availableRoom()));
            const auto* area = window.findChild<QScrollArea*>();
            // A button's own position is relative to its parent, so it is mapped into the viewport
            // first; lying wholly inside that rectangle means it is seen without scrolling.
            for (const QPushButton* button : window.findChildren<QPushButton*>())
                EXPECT_TRUE(area->viewport()->rect().contains(QRect(button->mapTo(area->viewport(), QPoint(0, 0)), button->size())))
                    << button->text().toStdString();
            // One column of buttons under the icon wherever the screen holds it.
            const bool oneColumn = window.iconView()->mapTo(&window, QPoint(0, 0)).y() + window.iconView()->height()
                < window.findChild<QPushButton*>("licensesButton")->mapTo(&window, QPoint(0, 0)).y();
            // At 2x either form passes. At 1x the icon's bottom edge has to lie above the top of
            // the licences button, which fails when the two stand side by side.
            if (screen.scale == 1) {
                EXPECT_TRUE(oneColumn) << "compact on a screen that holds the designed window";
            }
        }
    }
    FakeScreenRoom::set(std::nullopt);
    LanguageManager::shared().setLanguage("en");
}

// Open while the language changes, About keeps its texts until it is opened
// again, and with them their direction: English never mirrored, Arabic never
// left to right.
TEST(AboutWindow, AnOpenWindowKeepsTheDirectionOfItsTextsWhenTheLanguageChanges)
{
    // Both directions are tried, since a window that stayed left to right whatever happened would
    // pass the first alone.
    for (const auto& [builtIn, changedTo, direction] :
         {std::tuple{"en", "ar", Qt::LeftToRight}, std::tuple{"ar", "en", Qt::RightToLeft}}) {
        LanguageManager::shared().setLanguage(builtIn);
        AboutWindowController window(nullptr, {builtIn});
        window.show();
        LanguageManager::shared().setLanguage(changedTo);
        EXPECT_EQ(window.layoutDirection(), direction) << builtIn << " to " << changedTo;
        // The application itself must have turned round, or the check above would pass without any
        // change of direction having taken place.
        EXPECT_NE(QGuiApplication::layoutDirection(), direction);
    }
    LanguageManager::shared().setLanguage("en");
}
