/*
 * Posts notifications by their raw names and uses signal spies to see which signals fire, then
 * checks that a connection ends with its observer. The first test uses an instance of its own, so
 * its counts start at zero; the second goes through the shared one.
 */
#include "Core/AppNotifications.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(AppNotifications, EachRawNamePostsItsOwnSignalOnly)
{
    AppNotifications notifications;
    // The rows must stand in the order of allNames(), because the loop compares the two by index.
    const struct { const char* name; const char* signal; } cases[] = {
        {"LanguageChanged", SIGNAL(languageChanged())},
        {"GhostModeToggled", SIGNAL(ghostModeToggled())},
        {"ToolManagerToolChanged", SIGNAL(toolManagerToolChanged())},
        {"ToolManagerSettingsChanged", SIGNAL(toolManagerSettingsChanged())},
        {"StickyNoteHistoryChanged", SIGNAL(stickyNoteHistoryChanged())},
        {"smartRestoreCheckVisibility", SIGNAL(smartRestoreCheckVisibility(QString))},
    };
    ASSERT_EQ(AppNotifications::allNames().size(), std::size(cases));
    // QSignalSpy is a QObject and cannot be copied or moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto& c : cases)
        spies.push_back(std::make_unique<QSignalSpy>(&notifications, c.signal));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_STREQ(AppNotifications::allNames()[i], cases[i].name);
        EXPECT_TRUE(notifications.post(cases[i].name, "org.mozilla.firefox"));
        // Counts add up over the loop: after the third post (i = 2) they must read 1, 1, 1, 0, 0,
        // 0, which exposes a missing signal as well as a stray one.
        for (size_t j = 0; j < spies.size(); ++j)
            EXPECT_EQ(spies[j]->count(), j <= i ? 1 : 0) << cases[i].name;
    }
    EXPECT_EQ(spies.back()->first().value(0).toString(), "org.mozilla.firefox");
    EXPECT_FALSE(notifications.post("languageChanged"));  // names are case-sensitive
    EXPECT_FALSE(notifications.post("SmartRestoreCheckVisibility"));
}

TEST(AppNotifications, AnObserverThatIsGoneNoLongerReacts)
{
    int reactions = 0;
    auto observer = std::make_unique<QObject>();
    QObject::connect(&AppNotifications::shared(), &AppNotifications::smartRestoreCheckVisibility, observer.get(),
                     [&reactions](const QString&) { ++reactions; });
    emit AppNotifications::shared().smartRestoreCheckVisibility("a");
    // Destroying the context object drops the connection, so "b" leaves the count at 1.
    observer.reset();
    emit AppNotifications::shared().smartRestoreCheckVisibility("b");
    EXPECT_EQ(reactions, 1);
}
