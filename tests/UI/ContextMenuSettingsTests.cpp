/*
 * Checks the context menu settings through one table that pairs each preference key with its
 * getter and setter, so both tests run the same steps for each switch. The settings object works
 * on a PreferencesStore, and the tests look at both: the getters on one side, the raw stored value
 * under the key on the other.
 */
#include "UI/ContextMenuSettings.h"
#include "Platform/PreferencesStore.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

struct Switch {
    const char* key;
    std::function<bool(const ContextMenuSettings&)> get;
    std::function<void(ContextMenuSettings&, bool)> set;
};

const Switch kSwitches[] = {
    {"ShowTool_Magnify", &ContextMenuSettings::showMagnify, &ContextMenuSettings::setShowMagnify},
    {"ShowTool_Filters", &ContextMenuSettings::showFilters, &ContextMenuSettings::setShowFilters},
    {"ShowTool_Rulers", &ContextMenuSettings::showRulers, &ContextMenuSettings::setShowRulers},
    {"ShowTool_ColorPicker", &ContextMenuSettings::showColorPicker, &ContextMenuSettings::setShowColorPicker},
    {"ShowTool_GhostMode", &ContextMenuSettings::showGhostMode, &ContextMenuSettings::setShowGhostMode},
    {"ShowTool_NeonBorder", &ContextMenuSettings::showNeonBorder, &ContextMenuSettings::setShowNeonBorder},
};

}  // namespace

TEST(ContextMenuSettings, FreshInstallationHasEverySwitchOffAndRegistered)
{
    PreferencesStore store(QString{});
    ContextMenuSettings settings(store);
    for (const Switch& s : kSwitches) {
        EXPECT_FALSE(s.get(settings)) << s.key;
        // Registered, not merely absent: the registration domain answers.
        EXPECT_EQ(store.object(s.key), QVariant(false)) << s.key;
    }
}

TEST(ContextMenuSettings, EachSwitchWritesOnlyItsOwnKeyAndSurvivesARestart)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    for (const Switch& s : kSwitches) {
        {
            // This store and its settings go out of scope before the same file is opened again, so
            // the later reads come from disk.
            PreferencesStore store(path);
            ContextMenuSettings settings(store);
            s.set(settings, true);
            // Comparing addresses works because both loops walk the same array by reference.
            // Earlier switches read false here only because each round ends by removing its key
            // from the shared file.
            for (const Switch& other : kSwitches)
                EXPECT_EQ(other.get(settings), &other == &s) << s.key << " vs " << other.key;
        }
        PreferencesStore reopened(path);
        ContextMenuSettings settings(reopened);
        EXPECT_TRUE(s.get(settings)) << s.key;
        EXPECT_EQ(reopened.object(s.key), QVariant(true)) << s.key;
        // Removing the stored value falls back to the registered default.
        reopened.removeObject(s.key);
        EXPECT_FALSE(s.get(settings)) << s.key;
    }
}
