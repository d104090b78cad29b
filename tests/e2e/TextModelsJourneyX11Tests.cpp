// When the real program loads its text models: never at start, and not
// beside the first pinned capture's showing, whose first paint they slowed
// down, but once the program has rested a moment after the pin.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QStringList>

using namespace Journey;

namespace {

class TextModelsJourney : public JourneyTest {
protected:
    // When the log's first line holding `text` was written; invalid when none.
    QDateTime loggedAt(const QString& text) const
    {
        for (const QString& line : logText().split(u'\n'))
            if (line.contains(text))
                return QDateTime::fromString(line.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return {};
    }
};

}  // namespace

TEST_F(TextModelsJourney, TheModelsLoadOnceTheProgramRestsAfterAPinNeverAtStartOrBesideIt)
{
    const QImage page = TestEnvironment::patternImage(400, 300, 5);
    PictureWindow wallpaper(page, QPoint(300, 250));
    writePreferences(setUpDone());
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    const QString loaded = QStringLiteral("Text model eng loaded ahead in ");
    // Longer than the rest after a pin: nothing was pinned, nothing loads.
    EXPECT_FALSE(TestEnvironment::waitFor([&] { return logCount(loaded) > 0; }, 4s)) << "the models loaded at start";

    const QRect area(340, 280, 220, 160);
    ASSERT_TRUE(pin(area));
    ASSERT_TRUE(waitForLog(loaded, 1, 60s)) << "the models never loaded after the pin";
    const QDateTime shown = loggedAt(QStringLiteral("OverlayWindow presented"));
    const QDateTime loading = loggedAt(QStringLiteral("Loading text model eng ahead"));
    ASSERT_TRUE(shown.isValid() && loading.isValid());
    EXPECT_GE(shown.msecsTo(loading), 1200) << "the models began to load beside the pin's showing";
}
