/*
 * Checks how DeepLinkRouter turns link text into app commands. Accepted links go through handle()
 * with callbacks that write to a Recorder, so a test sees both the returned bool and which
 * callback ran, with what delay. Refused links must return false and leave the record empty. The
 * last two tests skip the callbacks, checking the parsed command and the text made for the log.
 */
#include "App/DeepLinkRouter.h"

#include <gtest/gtest.h>

namespace {
struct Recorder {
    QStringList calls;
    DeepLinkContext context()
    {
        // The callbacks are matched by position, and three share one signature, so swapping two
        // would still compile but record the wrong name. Each holds a pointer to this Recorder,
        // which must outlive the context.
        return DeepLinkContext{
            [this] { calls << "capture"; },
            [this](double seconds) { calls << QStringLiteral("delayed %1").arg(seconds); },
            [this] { calls << "settings"; },
            [this] { calls << "recovery"; },
        };
    }
};
}  // namespace

TEST(DeepLinkRouter, AcceptsTheFourCommands)
{
    // Both ends of the delay range, 0 and 60, are accepted. Of repeated values the first counts,
    // so 5 then 30 gives 5, and %31%30 is decoded to 10 before it is read as a number.
    const struct { const char* link; const char* call; } cases[] = {
        {"pelloquin://capture", "capture"},
        {"PELLOQUIN://Capture", "capture"},
        {"pelloquin://capture/some/path?seconds=9&x=1#frag", "capture"},
        {"pelloquin://capture-delayed?seconds=3", "delayed 3"},
        {"pelloquin://capture-delayed?seconds=0", "delayed 0"},
        {"pelloquin://capture-delayed?seconds=60", "delayed 60"},
        {"pelloquin://capture-delayed?seconds=2.5", "delayed 2.5"},
        {"pelloquin://capture-delayed?seconds=5&seconds=30", "delayed 5"},
        {"pelloquin://capture-delayed?other=1&seconds=%31%30", "delayed 10"},
        {"pelloquin://open-settings", "settings"},
        {"pelloquin://open-settings/x?y=z", "settings"},
        {"pelloquin://permission-recovery", "recovery"},
    };
    DeepLinkRouter router;
    for (const auto& c : cases) {
        // A fresh record for each link: comparing with a one-item list then also catches a
        // callback that runs twice.
        Recorder recorder;
        EXPECT_TRUE(router.handle(QString::fromLatin1(c.link), recorder.context())) << c.link;
        EXPECT_EQ(recorder.calls, QStringList{QString::fromLatin1(c.call)}) << c.link;
    }
}

TEST(DeepLinkRouter, RefusesHostileAndMalformedLinks)
{
    // Extra query items are accepted elsewhere, so only the length, over 5000 characters, sets
    // this link apart.
    const QString longLink = "pelloquin://capture?pad=" + QString(5000, 'a');
    const QString longDelay = "pelloquin://capture-delayed?seconds=" + QString(400, '1');
    const QString cases[] = {
        "pelloquin://capture-delayed?Seconds=5",  // the query name is case-sensitive
        "pelloquin://capture-delayed?seconds=60.5",
        "pelloquin://capture-delayed?seconds=-1",
        "pelloquin://capture-delayed?seconds=abc",
        "pelloquin://capture-delayed?seconds=",
        "pelloquin://capture-delayed?seconds",
        "pelloquin://capture-delayed",
        "pelloquin://capture-delayed?seconds=nan",
        "pelloquin://capture-delayed?seconds=inf",
        "pelloquin://capture-delayed?seconds=0x10",
        "pelloquin://capture-delayed?seconds=%205",
        "pelloquin://capture-delayed?seconds=1e309",
        "pelloquin://capture-delayed?seconds=99999999999999999999",
        "pelloquin:capture",  // no host
        "pelloquin://",
        "pelloquin://delete-everything",
        "pelloquin://capture;rm -rf ~",
        "pelloquin://..%2F..%2Fetc%2Fpasswd",
        "file:///etc/passwd",
        "http://capture",
        "capture",
        "",
        "pelloquin://capture\n2026-01-01 INFO forged",
        longLink,
        longDelay,
    };
    DeepLinkRouter router;
    for (const QString& link : cases) {
        Recorder recorder;
        EXPECT_FALSE(router.handle(link, recorder.context())) << link.left(80).toStdString();
        // A false result alone would not show that a callback had already run.
        EXPECT_TRUE(recorder.calls.isEmpty()) << link.left(80).toStdString();
    }
}

TEST(DeepLinkRouter, ZeroDelayMakesTheSameCallAsAnImmediateCaptureRequestsIt)
{
    DeepLinkRouter router;
    EXPECT_EQ(router.command(QUrl("pelloquin://capture-delayed?seconds=0")), DeepLinkCommand::captureDelayed(0));
    EXPECT_EQ(router.command(QUrl("pelloquin://capture")), DeepLinkCommand::capture());
}

TEST(DeepLinkRouter, LogTextIsEncodedAndShort)
{
    // 1014 characters go in; the line break must come out as %0A, so one link cannot spill onto a
    // second log line, and shortening must keep the start.
    const QString text = DeepLinkRouter::loggable("pelloquin://x\n" + QString(1000, 'b'));
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_LE(text.size(), 203);
    EXPECT_TRUE(text.startsWith("pelloquin://x%0A"));
}
