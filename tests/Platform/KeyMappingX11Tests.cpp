#include "Core/Constants.h"
#include "Platform/KeyMapping.h"
#include "support/TestEnvironment.h"

#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The keycodes come from the X server's own keyboard mapping: compare them
// with what xmodmap reports for the same keysyms.
TEST(KeyMappingX11, GrabsUseTheServersKeycodes)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    bool ok = false;
    const QString table = QString::fromUtf8(TestEnvironment::runProgram("xmodmap", {"-pke"}, &ok));
    ASSERT_TRUE(ok);
    // "keycode  57 = n N n N" -> keysym name "n" first seen on keycode 57
    QMap<QString, int> keycodeOf;
    const QRegularExpression line(QStringLiteral("^keycode\\s+(\\d+)\\s*=\\s*(.*)$"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(table); it.hasNext();) {
        const auto match = it.next();
        for (const QString& name : match.captured(2).split(' ', Qt::SkipEmptyParts))
            if (!keycodeOf.contains(name))
                keycodeOf.insert(name, match.captured(1).toInt());
    }

    using Constants::Shortcut;
    const struct { const Shortcut* shortcut; const char* keysymName; std::uint16_t mask; } cases[] = {
        {&Shortcut::newCapture, "n", 64},    {&Shortcut::copyCurrent, "c", 65},
        {&Shortcut::restoreLast, "z", 64},   {&Shortcut::findPelloquins, "f", 64},
        {&Shortcut::clearCached, "BackSpace", 65}, {&Shortcut::preferences, "comma", 4},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(keycodeOf.contains(c.keysymName)) << c.keysymName;
        const auto grab = KeyMapping::toX11KeyGrab(*c.shortcut);
        ASSERT_TRUE(grab.has_value()) << c.keysymName;
        EXPECT_EQ(grab->keycode, keycodeOf.value(c.keysymName)) << c.keysymName;
        EXPECT_EQ(grab->modifiers, c.mask) << c.keysymName;
    }
}
