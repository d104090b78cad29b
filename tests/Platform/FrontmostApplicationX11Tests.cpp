// The active application as the window manager reports it.
#include "Platform/X11FrontmostApplication.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QUuid>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A window of another program: xmessage, whose WM_CLASS is "Xmessage".
struct ForeignWindow {
    ForeignWindow()
    {
        // The random name makes the search below match this window alone. The -name option
        // replaces only the instance part of WM_CLASS, which --classname looks at, so the class
        // part stays "Xmessage" for the test to compare.
        const QString name = "w" + QUuid::createUuid().toString(QUuid::Id128);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start("xmessage", {"-name", name, "-geometry", "+400+400", "foreign"});
        // Starting the process does not mean its window is mapped, so the search is repeated until
        // it prints an id. If the wait runs out, id stays empty, and a test must check it before
        // calling activate().
        TestEnvironment::waitFor([&] {
            id = TestEnvironment::runProgram("xdotool", {"search", "--onlyvisible", "--classname", name}).trimmed();
            return !id.isEmpty();
        });
    }
    ~ForeignWindow()
    {
        // Waiting after the kill lets the process end before the QProcess member is destroyed.
        process.kill();
        process.waitForFinished();
    }
    bool activate() const
    {
        bool ok = false;
        TestEnvironment::runProgram("xdotool", {"windowactivate", "--sync", QString::fromLatin1(id)}, &ok);
        return ok;
    }
    QProcess process;
    QByteArray id;
};

}  // namespace

TEST(FrontmostApplicationX11, ReportsEachActivatedApplicationAndKnowsOurOwn)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    X11FrontmostApplication frontmost;
    QList<FrontmostApplication::Application> seen;
    QObject::connect(&frontmost, &FrontmostApplication::applicationActivated, &frontmost,
                     [&](const FrontmostApplication::Application& application) { seen.append(application); });

    ForeignWindow foreign;
    ASSERT_FALSE(foreign.id.isEmpty());
    ASSERT_TRUE(foreign.activate());
    // Activations of other windows may be reported first, so the wait looks at the newest entry
    // and not at a fixed index or count.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !seen.isEmpty() && seen.last().identifier == "Xmessage"; }));
    EXPECT_FALSE(seen.last().isOwnApplication);
    EXPECT_EQ(frontmost.frontmostApplication(), seen.last());

    QWidget own;
    own.setGeometry(100, 100, 200, 120);
    own.show();
    // windowHandle() is null until the widget has a native window, hence the check before
    // isExposed().
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return own.windowHandle() && own.windowHandle()->isExposed(); }));
    bool ok = false;
    TestEnvironment::runProgram("xdotool", {"windowactivate", "--sync", QString::number(own.winId())}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return seen.last().isOwnApplication; }));

    // Back to the other program: reported again.
    const qsizetype before = seen.size();
    ASSERT_TRUE(foreign.activate());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return seen.size() > before && !seen.last().isOwnApplication; }));
    EXPECT_EQ(seen.last().identifier, "Xmessage");
}
