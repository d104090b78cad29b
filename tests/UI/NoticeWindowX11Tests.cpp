// The notice window, as the X server and the window manager have it, beside
// a real panel along the top and one down the right edge, so that the work
// area is less than the screen where notices go: in every language, at 1x
// and at 2x, it lies whole inside the work area with its whole text shown,
// its title starts on the side its language reads from, and its WM_HINTS
// refuse the keyboard, so that no window manager hands it what the user
// types elsewhere. A word wider than the room breaks between letters; a
// text taller than the room scrolls, by the wheel and by the keys.
#include "Core/BidiText.h"
#include "Core/LanguageManager.h"
#include "UI/NoticeWindow.h"
#include "support/PanelAtTopAndRight.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"
#include "support/TextFit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// Every test here beside a panel along the top and one down the right.
[[maybe_unused]] const ::testing::Environment* const panel = ::testing::AddGlobalTestEnvironment(new PanelAtTopAndRight);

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

// Lines of the notice's text, as laid out, that run past an edge of the
// space the text has: their first or last letters are not shown.
QStringList linesPastTheEdge(const QTextEdit& body)
{
    QStringList found;
    const qreal width = body.viewport()->width();
    for (QTextBlock block = body.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QRectF line = layout->lineAt(i).naturalTextRect().translated(layout->position());
            if (line.left() < -0.5 || line.right() > width + 0.5)
                found << QStringLiteral("%1 to %2 of %3: ").arg(line.left()).arg(line.right()).arg(width)
                             + block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
        }
    }
    return found;
}

// Where the text from `start` for `length` letters lies in the document, top to bottom.
std::pair<qreal, qreal> extentOf(const QTextEdit& body, int start, int length)
{
    const auto yOf = [&](int position, bool bottom) {
        const QTextBlock block = body.document()->findBlock(position);
        const QTextLayout* layout = block.layout();
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        return layout->position().y() + line.y() + (bottom ? line.height() : 0);
    };
    return {yOf(start, false), yOf(start + length - 1, true)};
}

// Acts as a user does, through the X server; true when xdotool did.
bool xdotool(const QStringList& arguments)
{
    bool ok = false;
    TestEnvironment::runProgram(QStringLiteral("xdotool"), arguments, &ok);
    return ok;
}

}  // namespace

// In every language the notice lies inside the work area, grown to the
// left where its text is longer than the English, with its text whole; its
// title, the bare program name included, starts on the language's side.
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

// A file name of 120 letters without a place to break, on a screen 1024
// pixels wide: the notice stays inside the work area, the name broken
// between letters, in a language read from the left and one read from the
// right.
TEST(NoticeWindowOnScreen, AWordWiderThanTheWorkAreaBreaksBetweenLettersInsideIt)
{
    if (TestEnvironment::atTwiceTheScale())
        GTEST_SKIP() << "at 1x";
    XTools::ScreenSize narrow(QSize(1024, 768));
    ASSERT_TRUE(narrow.ok()) << "the screen could not be made 1024x768";
    QRect area;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        area = XTools::workArea();
        return area.width() < 1024 && area.top() > 0
            && QGuiApplication::primaryScreen()->availableGeometry() == area;
    }, std::chrono::seconds(20))) << "the panel or the program did not take the narrow screen's work area";

    // Broad capitals: the word is wider than the whole work area.
    const QString broad = QStringLiteral("MWQDGOH");
    QString word;
    for (int letter = 0; letter < 120; ++letter)
        word += broad.at(letter % broad.size());
    LanguageManager& texts = LanguageManager::shared();
    for (const char* code : {"en", "ar"}) {
        SCOPED_TRACE(code);
        texts.setLanguage(QString::fromLatin1(code));
        const QString body = texts.string(QStringLiteral("notification_damaged_records_kept"))
                                 .arg(BidiText::leftToRight(word + QStringLiteral(".json.damaged")));
        QPointer<NoticeWindow> notice = NoticeWindow::present(texts.string(QStringLiteral("alert_cache_write_failed_title")), body);
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return notice && notice->isVisible() && placeOf(*notice).width() > 0; }));
        ASSERT_GT(notice->fontMetrics().horizontalAdvance(word), area.width()) << "the word would fit the work area whole";
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return placeOf(*notice) == notice->geometry(); }))
            << "placed at " << placeOf(*notice).x() << "," << placeOf(*notice).y();
        const QRect place = placeOf(*notice);
        EXPECT_TRUE(area.contains(place)) << "the notice at " << place.x() << "," << place.y() << " " << place.width() << "x"
                                          << place.height() << " leaves the work area at " << area.x() << "," << area.y()
                                          << " " << area.width() << "x" << area.height();
        EXPECT_TRUE(TextFit::clippedTexts(notice).isEmpty()) << TextFit::clippedTexts(notice).join("; ").toStdString();
        auto* text = notice->findChild<QTextEdit*>();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(linesPastTheEdge(*text).isEmpty()) << linesPastTheEdge(*text).join("; ").toStdString();
        EXPECT_TRUE(QRect(QPoint(), notice->size()).contains(QRect(text->viewport()->mapTo(notice, QPoint()), text->viewport()->size())))
            << "the text lies past the window's edge";
        EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << "a short notice scrolls";
        notice->close();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return notice.isNull(); }));
    }
    texts.setLanguage(QStringLiteral("en"));
}

// Twenty-one damaged records at 2x on 1366x768, far more than the work area
// holds: the notice keeps inside it and scrolls, by the wheel, through every
// record, each shown whole in its turn with no letter outside the window;
// clicked, it takes the keyboard, Home and End reach both ends, and Escape
// closes it. In English, Russian and Arabic.
TEST(NoticeWindowOnScreen, ANoticeTallerThanTheWorkAreaScrollsEveryRecordIntoView)
{
    if (!TestEnvironment::atTwiceTheScale()) {
        std::string output;
        EXPECT_TRUE(TestEnvironment::passesAtTwiceTheScale(
            QStringLiteral("NoticeWindowOnScreen.ANoticeTallerThanTheWorkAreaScrollsEveryRecordIntoView"), &output))
            << output;
        return;
    }
    XTools::ScreenSize small(QSize(1366, 768));
    ASSERT_TRUE(small.ok()) << "the screen could not be made 1366x768";
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    ASSERT_EQ(scale, 2);
    QRect area;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        area = XTools::workArea();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        return area.width() < 1366 && area.top() > 0 && QRect(available.topLeft() * scale, available.size() * scale) == area;
    }, std::chrono::seconds(20))) << "the panel or the program did not take the small screen's work area";

    QStringList records;
    for (int record = 1; record <= 21; ++record)
        records << QStringLiteral("%1-C36C-495A-93FC-0C247A3E6E5F.json.damaged-20261217-172300Z")
                       .arg(QStringLiteral("E621E1%1").arg(record, 2, 10, QChar(u'0')));
    LanguageManager& texts = LanguageManager::shared();
    for (const char* code : {"en", "ru", "ar"}) {
        SCOPED_TRACE(code);
        texts.setLanguage(QString::fromLatin1(code));
        const QString body = texts.counted(QStringLiteral("notification_unreadable_captures_count"), 21) + u'\n'
            + texts.string(QStringLiteral("notification_damaged_records_kept"))
                  .arg(BidiText::leftToRight(records.join(QStringLiteral(", ")), texts.layoutDirection()));
        QPointer<NoticeWindow> notice =
            NoticeWindow::present(texts.counted(QStringLiteral("notification_unreadable_captures_title"), 21), body);
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return notice && notice->isVisible() && placeOf(*notice).width() > 0; }));
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            return placeOf(*notice) == QRect(notice->geometry().topLeft() * scale, notice->size() * scale);
        })) << "placed at " << placeOf(*notice).x() << "," << placeOf(*notice).y();
        const QRect place = placeOf(*notice);
        EXPECT_TRUE(area.contains(place)) << "the notice at " << place.x() << "," << place.y() << " " << place.width() << "x"
                                          << place.height() << " leaves the work area";
        EXPECT_TRUE(TextFit::clippedTexts(notice).isEmpty()) << TextFit::clippedTexts(notice).join("; ").toStdString();
        auto* text = notice->findChild<QTextEdit*>();
        ASSERT_NE(text, nullptr);
        QScrollBar* bar = text->verticalScrollBar();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return bar->isVisible() && bar->maximum() > 0; }))
            << "the text does not scroll";
        EXPECT_TRUE(linesPastTheEdge(*text).isEmpty()) << linesPastTheEdge(*text).join("; ").toStdString();
        const QRect shown(text->viewport()->mapTo(notice, QPoint()), text->viewport()->size());
        EXPECT_TRUE(QRect(QPoint(), notice->size()).contains(shown)) << "the text lies past the window's edge";

        // The wheel over the text, as a user turns it, until each record is in view.
        const QPoint inText = text->viewport()->mapToGlobal(text->viewport()->rect().center()) * scale;
        ASSERT_TRUE(xdotool({"mousemove", QString::number(inText.x()), QString::number(inText.y())}));
        const QString plain = text->toPlainText();
        for (const QString& record : records) {
            SCOPED_TRACE(record.toStdString());
            const int at = int(plain.indexOf(record));
            ASSERT_GE(at, 0) << "the record is not in the notice";
            const auto [top, bottom] = extentOf(*text, at, int(record.size()));
            for (int turn = 0; turn < 40 && bottom > bar->value() + text->viewport()->height(); ++turn) {
                const int before = bar->value();
                ASSERT_TRUE(xdotool({"click", "5"}));
                TestEnvironment::waitFor([&] { return bar->value() != before; }, std::chrono::seconds(2));
            }
            EXPECT_GE(top, bar->value()) << "the record's first line went out of view above";
            EXPECT_LE(bottom, bar->value() + text->viewport()->height()) << "the wheel does not bring the record into view";
        }
        EXPECT_EQ(bar->value(), bar->maximum()) << "the wheel stopped short of the end";
        EXPECT_TRUE(notice) << "the notice went while it was read";

        // Clicked, it takes the keyboard; the keys reach both ends.
        ASSERT_TRUE(xdotool({"click", "1"}));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return notice && notice->isActiveWindow() && text->hasFocus(); }))
            << "the click did not give the notice the keyboard";
        ASSERT_TRUE(xdotool({"key", "Home"}));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return bar->value() == 0; })) << "Home did not reach the first line";
        ASSERT_TRUE(xdotool({"key", "End"}));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return bar->value() == bar->maximum(); })) << "End did not reach the last line";
        ASSERT_TRUE(xdotool({"key", "Escape"}));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return notice.isNull(); })) << "Escape did not close it";
        if (notice)
            notice->close();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return notice.isNull(); }));
    }
    texts.setLanguage(QStringLiteral("en"));
}
