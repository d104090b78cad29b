// The real alert box: its title is the window's title, which the window
// manager cuts when the box is narrower than the title needs. Every title
// the program shows, in every language, must come out whole; and a box keeps
// inside the screen, whatever the length of its text.
#include "Core/LanguageManager.h"
#include "Platform/MessageBoxAlert.h"
#include "Platform/ScreenRoom.h"
#include "support/FakeScreenRoom.h"
#include "support/TestEnvironment.h"
#include "support/TextFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The English texts shown as alert titles (a title ends in "_title").
QStringList titleKeys()
{
    QFile file(":/strings/en.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList keys;
    for (const QString& key : QJsonDocument::fromJson(file.readAll()).object().keys())
        if (key.endsWith("_title"))
            keys << key;
    return keys;
}

}  // namespace

TEST(MessageBoxAlert, EveryTitleInEveryLanguageHasRoomInTheTitleBar)
{
    const QStringList keys = titleKeys();
    ASSERT_TRUE(keys.contains("crash_dialog_title"));
    LanguageManager& language = LanguageManager::shared();
    for (const auto& choice : language.availableLanguages()) {
        if (choice.code == "system")
            continue;
        language.setLanguage(choice.code);
        for (const QString& key : keys) {
            SCOPED_TRACE((choice.code + " " + key).toStdString());
            QMessageBox box;
            const QList<QAbstractButton*> buttons = MessageBoxAlert::prepare(
                box, {Alert::Style::Critical, language.string(key), language.string("alert_crash_message"),
                      {language.string("btn_send_report"), language.string("crash_dialog_cancel")}});
            ASSERT_EQ(buttons.size(), 2);
            box.show();
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return box.isVisible(); }));
            EXPECT_EQ(box.windowTitle(), language.string(key));
            // The title in bold, with the bar's icon and buttons beside it.
            QFont bold = box.font();
            bold.setBold(true);
            EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 100)
                << box.windowTitle().toStdString();
            EXPECT_TRUE(TextFit::clippedTexts(&box).isEmpty()) << TextFit::clippedTexts(&box).join("; ").toStdString();
            box.close();
        }
    }
    language.setLanguage("en");
}

TEST(MessageBoxAlert, TheFirstButtonIsTheDefaultAndTheLastTheWayOut)
{
    QMessageBox box;
    const QList<QAbstractButton*> buttons =
        MessageBoxAlert::prepare(box, {Alert::Style::Warning, "Save Pelloquin?", "It has annotations.", {"Save", "Close", "Cancel"}});
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), buttons.first());
    EXPECT_EQ(box.escapeButton(), buttons.last());
    EXPECT_EQ(box.icon(), QMessageBox::Warning);

    // No buttons asked for: one OK.
    QMessageBox plain;
    EXPECT_EQ(MessageBoxAlert::prepare(plain, {Alert::Style::Informational, "Done", "", {}}).size(), 1);
}

// An alert that names no button of its own (the Share → Email failure's,
// without a mail program) closes with the string table's "ok" in the user's
// language, never an English "OK" written in the code.
TEST(MessageBoxAlert, AnAlertGivenNoButtonsClosesWithTheTablesOkInEveryLanguage)
{
    LanguageManager& language = LanguageManager::shared();
    MessageBoxAlert presenter;
    for (const auto& choice : language.availableLanguages()) {
        if (choice.code == "system")
            continue;
        language.setLanguage(choice.code);
        SCOPED_TRACE(choice.code.toStdString());
        QStringList shown;
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            reader.stop();
            for (const QAbstractButton* button : box->buttons())
                shown << button->text();
            box->buttons().first()->click();
        });
        reader.start(10);
        const int answer = presenter.run({Alert::Style::Warning, language.string("share_email_failed"),
                                          language.string("share_email_failed_msg"), {}});
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(shown, QStringList{language.string("ok")});
    }
    language.setLanguage("en");
}

// The title is the window's title; the body goes straight to what happened,
// in every language (the conflict alert and the crash offer once read their
// title twice).
TEST(MessageBoxAlert, TheBodyDoesNotRepeatTheTitle)
{
    LanguageManager& language = LanguageManager::shared();
    const struct {
        const char* title;
        const char* message;
    } alerts[] = {{"error_hotkey_conflict", "alert_hotkey_conflict"}, {"crash_dialog_title", "alert_crash_message"}};
    for (const auto& choice : language.availableLanguages()) {
        if (choice.code == "system")
            continue;
        language.setLanguage(choice.code);
        for (const auto& alert : alerts) {
            SCOPED_TRACE((choice.code + " " + alert.title).toStdString());
            QMessageBox box;
            const QString title = language.string(alert.title);
            const QString message = language.string(alert.message).arg("Super+L");
            MessageBoxAlert::prepare(box, {Alert::Style::Warning, title, message, {language.string("ok")}});
            box.show();
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return box.isVisible(); }));
            EXPECT_EQ(box.windowTitle(), title);
            QStringList shown;
            for (const QLabel* label : box.findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty())
                    shown << label->text();
            EXPECT_EQ(shown, QStringList{message});
            box.close();
        }
    }
    language.setLanguage("en");
}

// A box shows its text in the box's own layout where it fits the screen; a
// text too tall for it (at 2x on 1366x768) runs wider, and where even that is
// too tall it scrolls, down to its last line, with the buttons in the box.
TEST(MessageBoxAlert, ATextTooTallForTheScreenRunsWiderAndScrollsAboveTheButtons)
{
    QStringList lines;
    for (int line = 1; line <= 60; ++line)
        lines << QStringLiteral("Line %1 of a long notice, with words enough to wrap on a narrow box.").arg(line);
    const struct {
        const char* name;
        QSize screen;
        int scale;
        QString text;
        bool scrolls;
    } cases[] = {
        {"short at 2x", QSize(1366, 768), 2, QStringLiteral("It has annotations."), false},
        {"long at 2x", QSize(1366, 768), 2, lines.join(u'\n'), true},
        {"long at 1x", QSize(1366, 768), 1, lines.join(u'\n'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScreenRoom::set(c.screen / c.scale, c.scale);
        const QSize room = ScreenRoom::available();
        QMessageBox box;
        const QList<QAbstractButton*> buttons =
            MessageBoxAlert::prepare(box, {Alert::Style::Warning, "Save Pelloquin?", c.text, {"Save", "Close", "Cancel"}});
        box.show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return box.isVisible(); }));
        EXPECT_LE(box.width(), room.width());
        EXPECT_LE(box.height(), room.height());
        EXPECT_TRUE(TextFit::clippedTexts(&box).isEmpty()) << TextFit::clippedTexts(&box).join("; ").toStdString();
        for (const QAbstractButton* button : buttons)
            EXPECT_TRUE(button->isVisible() && box.rect().contains(QRect(button->mapTo(&box, QPoint()), button->size())))
                << button->text().toStdString();
        QScrollArea* scrolling = nullptr;
        for (QScrollArea* area : box.findChildren<QScrollArea*>())
            if (area->isVisible())
                scrolling = area;
        EXPECT_EQ(scrolling != nullptr, c.scrolls);
        if (!scrolling)
            continue;
        QScrollBar* bar = scrolling->verticalScrollBar();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return bar->isVisible() && bar->maximum() > 0; }));
        // Wider than the box would have made itself, so fewer lines to scroll.
        EXPECT_GE(scrolling->width(), std::min(room.width() * 3 / 4, 500));
        bar->setValue(bar->maximum());
        const QLabel* text = qobject_cast<const QLabel*>(scrolling->widget());
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().endsWith(lines.last()));
        EXPECT_LE(text->mapTo(scrolling->viewport(), QPoint(0, text->height())).y(), scrolling->viewport()->height())
            << "the last line cannot be scrolled to";
    }
    FakeScreenRoom::set(std::nullopt);
}
