/*
 * Checks how a window class finds its desktop entry, using small .desktop files written into two
 * temporary folders, and that the list of applications is empty when there is no X11 connection.
 * The lookup cases share one object built over both folders, after the files are in place.
 */
#include "Platform/X11RunningApplications.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT leaves only this helper, so the calling test runs on without the file and fails
// at its lookups.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

TEST(X11RunningApplications, FindsTheDesktopEntryOfAWindowClass)
{
    QTemporaryDir first, second;
    writeFile(first.path() + "/org.example.Calculator.desktop",
              "[Desktop Entry]\nName[de]=Rechner\nName=Calculator, Scientific\nIcon=accessories-calculator\n");
    // The second Name belongs to an action group, so the entry's name must stay "Web Browser".
    writeFile(first.path() + "/browser.desktop",
              "[Desktop Entry]\nName=Web Browser\nIcon=/nowhere/browser.png\nStartupWMClass=Navigator\n"
              "[Desktop Action new-window]\nName=New Window\n");
    writeFile(second.path() + "/navigator.desktop", "[Desktop Entry]\nName=Wrong: only the base name matches\n");
    writeFile(second.path() + "/xmessage.desktop", "# comment\n[Desktop Entry]\nName = Message Box\nIcon=dialog\n");
    X11RunningApplications apps({first.path(), second.path()});

    struct Case {
        const char* windowClass;
        const char* name;  // null: no entry
        const char* icon;
    } cases[] = {
        {"Calculator", "Calculator, Scientific", "accessories-calculator"},  // reverse-domain file name
        {"navigator", "Web Browser", "/nowhere/browser.png"},  // StartupWMClass wins over a base name
        {"Xmessage", "Message Box", "dialog"},                 // base name, any case, spaces around '='
        {"Unknown", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto entry = apps.desktopEntryFor(c.windowClass);
        // A row without a name expects no entry, and the loop moves on before the empty optional
        // would be dereferenced.
        if (!c.name) {
            EXPECT_FALSE(entry.has_value()) << c.windowClass;
            continue;
        }
        ASSERT_TRUE(entry.has_value()) << c.windowClass;
        EXPECT_EQ(entry->name, c.name) << c.windowClass;
        EXPECT_EQ(entry->icon, c.icon) << c.windowClass;
    }
}

TEST(X11RunningApplications, WithoutAnX11ConnectionListsNothing)
{
    X11RunningApplications apps({QDir::tempPath()});
    EXPECT_TRUE(apps.runningApplications().empty());
}
