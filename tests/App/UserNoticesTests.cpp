// What the program tells on its own: told once per run of the same trouble,
// told again once it settled, news of its own always told, and where no
// notification service takes a notice, told in our own window instead.
#include "App/UserNotices.h"
#include "support/RecordingNotifications.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Topic = UserNotices::Topic;

struct Told {
    QString title;
    QString body;
};

struct Board {
    RecordingNotifications service;
    QList<Told> inOurWindow;
    bool ending = false;
    UserNotices notices{service, [this](const QString& t, const QString& b) {
                            inOurWindow << Told{t, b};
                            return true;
                        },
                        [this] { return ending; }};
};

}  // namespace

// Each step is done, then the number of notices posted so far is checked.
TEST(UserNotices, TellsOnceUntilTheTroubleSettles)
{
    enum class Step { tellOnce, tell, settle, tellOnceOther, end };
    const struct {
        const char* what;
        QList<Step> steps;
        qsizetype posted;
    } cases[] = {
        {"a run of the same failure", {Step::tellOnce, Step::tellOnce, Step::tellOnce}, 1},
        {"written again, then failing again", {Step::tellOnce, Step::settle, Step::tellOnce}, 2},
        {"settled before it was ever told", {Step::settle, Step::tellOnce}, 1},
        {"news of its own after the failure was told", {Step::tellOnce, Step::tell}, 2},
        {"a once-told topic after news of its own", {Step::tell, Step::tellOnce}, 1},
        {"another topic is its own", {Step::tellOnce, Step::tellOnceOther}, 2},
        {"nothing while the program ends", {Step::end, Step::tellOnce, Step::tell}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        for (const Step step : c.steps) {
            switch (step) {
            case Step::tellOnce: board.notices.tellOnce(Topic::autoSaveFailed, "Auto-Save Failed", "disk full"); break;
            case Step::tell: board.notices.tell(Topic::autoSaveFailed, "Auto-Save Failed", "folder gone"); break;
            case Step::settle: board.notices.settle(Topic::autoSaveFailed); break;
            case Step::tellOnceOther: board.notices.tellOnce(Topic::notesNotSaved, "Sticky Note Not Saved", "disk full"); break;
            case Step::end: board.ending = true; break;
            }
            // The service's answer, before the next failure comes.
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return board.service.answered == board.service.posted.size(); }));
        }
        EXPECT_EQ(board.service.posted.size(), c.posted);
    }
}

// Several notes closed by one command before their text was written: the
// same notice is told once, while a different one still gets through.
TEST(UserNotices, TheSameNewsOnItsWayIsToldOnce)
{
    Board board;
    for (int i = 0; i < 3; ++i)
        board.notices.tell(Topic::notesNotSaved, "Sticky Note Not Saved", "No space left on device");
    board.notices.tell(Topic::filesSetAside, "Damaged Settings", "kept as a.json");
    board.notices.tell(Topic::filesSetAside, "Damaged Notes", "kept as b.json");
    EXPECT_EQ(board.service.posted.size(), 3);
    // Once the first has been answered, the same news is news again.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return board.service.answered == 3; }));
    board.notices.tell(Topic::notesNotSaved, "Sticky Note Not Saved", "No space left on device");
    EXPECT_EQ(board.service.posted.size(), 4);
}

// A notification the service takes is all the user needs; where no service
// answers, our own window tells the same words, and only then.
TEST(UserNotices, WithoutANotificationServiceOurWindowTells)
{
    for (const bool serviceAnswers : {true, false}) {
        SCOPED_TRACE(serviceAnswers ? "a service answers" : "no service answers");
        Board board;
        board.service.taken = serviceAnswers;
        board.notices.tell(Topic::captureNotKept, "A closed Pelloquin could not be kept", "No space left on device");
        ASSERT_EQ(board.service.posted.size(), 1);
        const bool told = TestEnvironment::waitFor([&] { return !board.inOurWindow.isEmpty(); },
                                                    std::chrono::milliseconds(serviceAnswers ? 300 : 5000));
        EXPECT_EQ(told, !serviceAnswers);
        if (told) {
            EXPECT_EQ(board.inOurWindow.first().title, "A closed Pelloquin could not be kept");
            EXPECT_EQ(board.inOurWindow.first().body, "No space left on device");
        }
    }
}
