// The notice window, as the X server and the window manager have it: in every
// language, at 1x and at 2x, it lies whole inside the screen's work area with
// its whole text shown, its title starts on the side its language reads
// from, and its WM_HINTS refuse the keyboard, so that no window manager hands
// it what the user types elsewhere.
#include "Core/LanguageManager.h"
#include "UI/NoticeWindow.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"
#include "support/TextFit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// A window's place on the screen in the screen's pixels, from the X server.
QRect placeOf(const QWidget& window)
{
    const QString info = QString::fromUtf8(
        TestEnvironment::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.winId())}));
    const auto number = [&](const char* label) {
        const auto match = QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

QString wmHints(const QWidget& window)
{
    return QString::fromUtf8(TestEnvironment::runProgram(
        QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("WM_HINTS")}));
}

// The columns of `area` (global, logical) where the screen shows ink darker
// than the area's own background, as the left and right gaps to the ink.
std::pair<int, int> inkGaps(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    const QColor background = shot.pixelColor(0, 0);
    int first = -1;
    int last = -1;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y)
            if (std::abs(shot.pixelColor(x, y).lightness() - background.lightness()) > 80) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    if (first < 0)
        return {-1, -1};
    return {first, shot.width() - 1 - last};
}

struct Told {
    const char* name;
    std::function<QString()> title;
    std::function<QString()> body;
};

// Notices the program tells: the longest title and a title with no words
// of the language at all (the bare name, which reads left to right itself).
std::vector<Told> notices()
{
    LanguageManager& texts = LanguageManager::shared();
    return {
        {"unreadable captures",
         [&] { return texts.counted(QStringLiteral("notification_unreadable_captures_title"), 3); },
         [&] {
             return texts.counted(QStringLiteral("notification_unreadable_captures_count"), 3) + u'\n' +
                    texts.string(QStringLiteral("notification_damaged_records_kept"))
                        .arg(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F.json.damaged-20261217-172300Z, 5B6A7988-0D1C-4E2F-8A9B-3C4D5E6F7A8B.json.damaged-20261217-172300Z"));
         }},
        {"no tray", [] { return QStringLiteral("Pelloquin"); },
         [&] { return texts.string(QStringLiteral("notification_no_tray_format")).arg(QStringLiteral("Super+Shift+2")); }},
        {"capture not kept", [&] { return texts.string(QStringLiteral("alert_cache_write_failed_title")); },
         [&] { return texts.string(QStringLiteral("alert_cache_write_failed_msg")).arg(QStringLiteral("No space left on device")); }},
    };
}

}  // namespace

// Before, the window kept the x at which the English text fits and grew to
// the right in other languages, off the screen's edge, with its text cut;
// and the bare name as a title stood at the left above an Arabic body.
TEST(NoticeWindowOnScreen, LiesWholeInsideTheWorkAreaInEveryLanguage)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    const QRect area = XTools::workArea();
    ASSERT_FALSE(area.isEmpty()) << "the window manager gives no work area";
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    LanguageManager& texts = LanguageManager::shared();
    for (const auto& language : texts.availableLanguages()) {
        if (language.code == QLatin1String("system"))
            continue;
        texts.setLanguage(language.code);
        for (const Told& told : notices()) {
            SCOPED_TRACE(language.code.toStdString() + ", " + told.name + ", " + std::to_string(scale) + "x");
            QPointer<NoticeWindow> notice = NoticeWindow::present(told.title(), told.body());
            ASSERT_TRUE(TestEnvironment::waitFor([&] {
                return notice && notice->isVisible() && placeOf(*notice).width() > 0 && placeOf(*notice).x() >= 0;
            }));
            // The window manager has it where it asked to be.
            ASSERT_TRUE(TestEnvironment::waitFor([&] {
                return placeOf(*notice) == QRect((notice->geometry().topLeft() * scale), notice->size() * scale);
            })) << "placed at " << placeOf(*notice).x() << "," << placeOf(*notice).y();
            const QRect place = placeOf(*notice);
            EXPECT_TRUE(area.contains(place)) << "the notice at " << place.x() << "," << place.y() << " " << place.width()
                                              << "x" << place.height() << " leaves the work area " << area.width() << "x"
                                              << area.height();
            EXPECT_TRUE(TextFit::clippedTexts(notice).isEmpty()) << TextFit::clippedTexts(notice).join("; ").toStdString();

            const QList<QLabel*> labels = notice->findChildren<QLabel*>();
            ASSERT_FALSE(labels.isEmpty());
            QLabel* heading = labels.first();
            ASSERT_EQ(heading->text(), told.title());
            const QRect headingArea(heading->mapToGlobal(QPoint(0, 0)), heading->size());
            std::pair<int, int> gaps;
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return (gaps = inkGaps(headingArea)).first >= 0; }))
                << "no title on screen";
            const auto [left, right] = gaps;
            if (texts.layoutDirection() == Qt::RightToLeft)
                EXPECT_LT(right, left) << "the title does not start at the right";
            else
                EXPECT_LT(left, right) << "the title does not start at the left";
            notice->close();
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return notice.isNull(); }));
        }
    }
}

TEST(NoticeWindowOnScreen, RefusesTheKeyboardInItsHints)
{
    QPointer<NoticeWindow> notice = NoticeWindow::present(QStringLiteral("Sticky Note Not Saved"), QStringLiteral("No space left on device"));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return notice && notice->isVisible(); }));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return wmHints(*notice).contains(QStringLiteral("input")); }));
    EXPECT_TRUE(wmHints(*notice).contains(QStringLiteral("Client accepts input or input focus: False")))
        << wmHints(*notice).toStdString();
    notice->close();
}

// The same at 2x: a program is drawn at one scale from its start, so this
// one starts itself again with the scale set.
TEST(NoticeWindowOnScreen, LiesWholeInsideTheWorkAreaAtTwiceTheScale)
{
    if (TestEnvironment::atTwiceTheScale())
        GTEST_SKIP() << "this run is the one at 2x";
    std::string output;
    EXPECT_TRUE(TestEnvironment::passesAtTwiceTheScale(
        QStringLiteral("NoticeWindowOnScreen.LiesWholeInsideTheWorkAreaInEveryLanguage"), &output))
        << output;
}
