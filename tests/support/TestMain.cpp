// Test entry point shared by every test program.
//
// Before anything else runs, HOME and every XDG folder move into a fresh
// temporary folder, so no test ever reads or writes the real home folder.
// Unit tests run on the offscreen platform (set by CTest); X11 tests use the
// DISPLAY that scripts/test provides. A program started again as a test's
// child runs the child's body instead of the tests (support/TestChild.h).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestChild.h"
#include "support/TestEnvironment.h"

int main(int argc, char** argv)
{
    TestEnvironment::isolateHome();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (const std::optional<int> status = TestChild::runNamed())
        return *status;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
