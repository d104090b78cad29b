// A window or menu that keeps the language it was built in keeps that
// language's direction through a change of language while it is open: About
// and a note's own menu, built in English, look exactly as they did after a
// change to Arabic, and built in Arabic, after a change to English.
#include "Core/LanguageManager.h"
#include "Platform/Desktop.h"
#include "UI/AboutWindowController.h"
#include "UI/MenuStyle.h"
#include "UI/StickyNoteWindow.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMenu>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            differing += first.pixel(x, y) != second.pixel(x, y);
    return differing;
}

// The two pictures alike, pixel for pixel; where they are not, both are kept
// beside the journeys' screenshots when those are asked for.
void expectAlike(const QImage& built, const QImage& after, const QString& name)
{
    const int differing = differingPixels(built, after);
    EXPECT_EQ(differing, 0) << name.toStdString() << " changed";
    const QString folder = qEnvironmentVariable("PELLOQUIN_JOURNEY_SHOTS");
    if (differing != 0 && !folder.isEmpty()) {
        built.save(folder + QLatin1Char('/') + name + QStringLiteral("-built.png"));
        after.save(folder + QLatin1Char('/') + name + QStringLiteral("-after.png"));
    }
}

class KeptDirectionX11Test : public ::testing::Test {
protected:
    // The program's own style, which draws each menu and window's texts in
    // that window's direction.
    static void SetUpTestSuite() { QApplication::setStyle(new MenuStyle); }
    void TearDown() override { LanguageManager::shared().setLanguage(QStringLiteral("en")); }
};

struct Switch {
    const char* builtIn;
    const char* changedTo;
};
const Switch switches[] = {{"en", "ar"}, {"ar", "en"}, {"de", "ar"}};

}  // namespace

TEST_F(KeptDirectionX11Test, AboutLooksAsItWasBuiltAfterAChangeOfLanguage)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    for (const Switch& change : switches) {
        SCOPED_TRACE(std::string(change.builtIn) + " to " + change.changedTo);
        LanguageManager::shared().setLanguage(QString::fromLatin1(change.builtIn));
        AboutWindowController about(nullptr, {QString::fromLatin1(change.builtIn)});
        about.show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return about.windowHandle() && about.windowHandle()->isExposed(); }));
        const QImage built = about.grab().toImage();
        LanguageManager::shared().setLanguage(QString::fromLatin1(change.changedTo));
        QApplication::processEvents();
        ASSERT_EQ(QGuiApplication::layoutDirection(), LanguageManager::shared().layoutDirection());
        const QImage after = about.grab().toImage();
        expectAlike(built, after, QStringLiteral("about-") + QLatin1String(change.builtIn));
    }
}

TEST_F(KeptDirectionX11Test, ANotesMenuLooksAsItWasBuiltAfterAChangeOfLanguage)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    for (const Switch& change : switches) {
        SCOPED_TRACE(std::string(change.builtIn) + " to " + change.changedTo);
        LanguageManager::shared().setLanguage(QString::fromLatin1(change.builtIn));
        StickyNoteWindow note(Desktop::shared().fromQt(QPointF(300, 500)));
        note.show();
        QMenu* menu = note.noteMenu();
        ASSERT_NE(menu, nullptr);
        menu->popup(note.mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return menu->windowHandle() && menu->windowHandle()->isExposed(); }));
        const QImage built = menu->grab().toImage();
        LanguageManager::shared().setLanguage(QString::fromLatin1(change.changedTo));
        QApplication::processEvents();
        const QImage after = menu->grab().toImage();
        expectAlike(built, after, QStringLiteral("note-menu-") + QLatin1String(change.builtIn));
        menu->close();
    }
}
