// The delegate's support commands and the crash-report offer, offscreen:
// the opener, the mail program and the alerts are test doubles.
#include "App/AppDelegate.h"
#include "Core/AppConfig.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/MailComposer.h"
#include "support/ScriptedAlert.h"
#include "Utilities/CrashHandler.h"
#include "support/RecordingWorkspaceOpener.h"
#include "support/TestEnvironment.h"
#include "support/RecordingMailComposer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& content = "page")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The pages the build ships beside the program.
QString shippedPages()
{
    return TestEnvironment::binaryDir() + "/src";
}

}  // namespace

// The build names no web host, so the built-in addresses cannot open and
// each page comes from the copy shipped beside the program.
TEST(SupportLinks, OfflineEachItemOpensItsShippedPage)
{
    ScriptedAlert alerts;
    RecordingWorkspaceOpener opener;
    AppDelegate delegate;
    delegate.supportResourceRoots = {shippedPages()};

    delegate.showHelp();
    delegate.openPrivacyPolicy();
    delegate.openTermsOfUse();
    ASSERT_EQ(opener.opened.size(), 3);
    const QStringList pages{"help.html", "privacy.html", "terms.html"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(opener.opened[i].isLocalFile());
        EXPECT_EQ(opener.opened[i].toLocalFile(), shippedPages() + "/Support/" + pages[i]);
        QFile page(opener.opened[i].toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(page.readAll().contains("<html")) << pages[i].toStdString();
    }
    EXPECT_EQ(alerts.count(), 0);

    // Without an update key or a download page, Check for Updates opens the
    // help's section on updates, and never an alert.
    delegate.checkForUpdates();
    ASSERT_EQ(opener.opened.size(), 4);
    EXPECT_EQ(opener.opened[3].toLocalFile(), shippedPages() + "/Support/help.html");
    EXPECT_EQ(opener.opened[3].fragment(), "updates");
    QFile help(opener.opened[3].toLocalFile());
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    EXPECT_TRUE(help.readAll().contains("id=\"updates\""));
    EXPECT_EQ(alerts.count(), 0);

}

// Without a web browser the desktop takes the help page and then opens
// nothing; the user is told where the page is, in an alert with one button
// that leaves the clipboard as it was.
TEST(SupportLinks, CheckForUpdatesWithoutABrowserSaysWhereThePageIs)
{
    const QString updates = QUrl::fromLocalFile(shippedPages() + "/Support/help.html").toString() + "#updates";
    const struct {
        const char* what;
        bool desktopTakesIt;
    } desktops[] = {{"no browser", true}, {"no opener at all", false}};
    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.what);
        ScriptedAlert alerts;
        alerts.answer(0);  // OK
        RecordingWorkspaceOpener opener;
        opener.answer = desktop.desktopTakesIt;
        opener.nothingOpensIt = true;
        AppDelegate delegate;
        delegate.supportResourceRoots = {shippedPages()};
        QGuiApplication::clipboard()->setText("the user's own");

        delegate.checkForUpdates();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() == 1; }));
        EXPECT_EQ(alerts.last().messageText, "Unable to Open Link");
        EXPECT_TRUE(alerts.last().informativeText.contains(updates)) << alerts.last().informativeText.toStdString();
        EXPECT_EQ(alerts.last().buttons, QStringList{"OK"});
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own");
        EXPECT_FALSE(TestEnvironment::waitFor([&] { return alerts.count() > 1; }, std::chrono::milliseconds(300)))
            << "told more than once";
    }
}

// Help clicked three times while an alert waits for its answer, on a desktop
// that finds nothing to open the page with: one alert says so once the
// waiting one is answered, not three in a row.
TEST(SupportLinks, RepeatedClicksOnAPageThatDoesNotOpenGiveOneAlert)
{
    ScriptedAlert alerts;
    RecordingWorkspaceOpener opener;
    opener.nothingOpensIt = true;
    AppDelegate delegate;
    delegate.supportResourceRoots = {shippedPages()};
    const QString waiting = QStringLiteral("Shortcut Conflict");
    alerts.setOnShow([&](const Alert::Request& request) {
        if (request.messageText != waiting)
            return;
        for (int click = 0; click < 3; ++click) {
            delegate.showHelp();
            QCoreApplication::processEvents();  // the desktop gives up on each
        }
    });
    delegate.showAlertInTurn(QStringLiteral("hotkeys held"), [&] {
        Alert::Request request;
        request.messageText = waiting;
        request.raisedUnasked = true;
        Alert::shared().run(request);
    });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() >= 2; })) << "the page's failure was not told";
    EXPECT_FALSE(TestEnvironment::waitFor([&] { return alerts.count() > 2; }, std::chrono::milliseconds(500)))
        << alerts.count() - 1 << " alerts for one page";
    EXPECT_EQ(opener.opened.size(), 3);
    EXPECT_EQ(alerts.last().messageText, "Unable to Open Link");
    // The same page failing again once that alert is answered is news again.
    delegate.showHelp();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() == 3; }));
}

TEST(SupportLinks, OnlyWebAndFileAddressesOpenAndTheAlertIsTheLastResort)
{
    ScriptedAlert alerts;
    RecordingWorkspaceOpener opener;
    AppDelegate delegate;
    QTemporaryDir root;
    delegate.supportResourceRoots = {root.path()};

    const struct {
        const char* address;
        bool opens;
    } addresses[] = {
        {"https://www.example.org/privacy", true},
        {"HTTPS://www.example.org/privacy", true},  // the scheme test ignores case
        {"http://www.example.org/", true},
        {"ftp://www.example.org/privacy", false},
        {"mailto:someone@example.org", false},
        {"javascript:alert(1)", false},
        {"/pelloquin/help", false},  // a built-in address without a web host
        {"", false},
    };
    for (const auto& row : addresses) {
        opener.opened.clear();
        EXPECT_EQ(delegate.openExternalURL(row.address), row.opens) << row.address;
        EXPECT_EQ(opener.opened.size(), row.opens ? 1 : 0) << row.address;
    }

    // A page found only in the "Support" folder still opens; a top-level copy wins.
    write(root.filePath("Support/help.html"));
    opener.opened.clear();
    EXPECT_TRUE(delegate.openSupportLink("ftp://x.example/help", "help.html", "unused"));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(root.filePath("Support/help.html"))});
    write(root.filePath("help.html"));
    opener.opened.clear();
    EXPECT_TRUE(delegate.openSupportLink("ftp://x.example/help", "help.html", "unused"));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(root.filePath("help.html"))});
    // A name that leaves the folder is not a shipped page.
    EXPECT_FALSE(delegate.openBundledSupportResource("../help.html"));

    // Neither the address nor a page: the warning with the page's own message.
    EXPECT_FALSE(delegate.openSupportLink("ftp://x.example/terms", "terms.html", "Terms of Use could not be opened."));
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.last().style, Alert::Style::Warning);
    EXPECT_EQ(alerts.last().messageText, "Unable to Open Link");
    EXPECT_EQ(alerts.last().informativeText, "Terms of Use could not be opened.");

    EXPECT_EQ(delegate.localizedString("alert_unable_open_link_title", "fallback"), "Unable to Open Link");
    EXPECT_EQ(delegate.localizedString("no_such_key_anywhere", "fallback"), "fallback");
}

TEST(SupportLinks, TheAboutWindowIsBuiltOnceAndShownAgain)
{
    AppDelegate delegate;
    delegate.showAboutWindow();
    QPointer<AboutWindowController> first = delegate.aboutWindow;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    first->close();
    EXPECT_FALSE(first->isVisible());
    delegate.showAboutWindow();
    EXPECT_EQ(delegate.aboutWindow, first);
    EXPECT_TRUE(first->isVisible());

    // Chosen in Settings since: the next request shows the window in that
    // language, with the translation note, whatever the system's language.
    LanguageManager::shared().setLanguage("de");
    delegate.showAboutWindow();
    ASSERT_TRUE(delegate.aboutWindow);
    EXPECT_FALSE(first) << "the English window was dropped";
    EXPECT_EQ(delegate.aboutWindow->windowTitle(), LanguageManager::shared().string("menu.about"));
    EXPECT_TRUE(delegate.aboutWindow->findChild<QWidget*>("translationNote"));
    EXPECT_TRUE(delegate.aboutWindow->findChild<QWidget*>("reportTranslationButton"));
    LanguageManager::shared().setLanguage("en");
}

namespace {

class CrashOffer : public testing::Test {
protected:
    QTemporaryDir root;
    QString crashDir() const { return root.filePath("Crashes"); }
    ScriptedAlert alerts;
    RecordingMailComposer mail;
    MailComposer* previousMail = nullptr;

    void SetUp() override { previousMail = MailComposer::setShared(&mail); }
    void TearDown() override { MailComposer::setShared(previousMail); }

    // Records as the handler writes them, and files somebody else put there.
    void recordCrash(const QStringList& files, const QStringList& planted = {})
    {
        for (const QString& name : files)
            write(crashDir() + "/" + name, CrashHandler::crashMessage("std::runtime_error", QString("boom"), {"frame"}).toUtf8());
        for (const QString& name : planted)
            write(crashDir() + "/" + name, "CRASH: a copy of the address book");
        write(crashDir() + "/.crash_marker", "crash_occurred");
    }

    // A start of the program: the offer, when there is one, is shown once the
    // launch has returned.
    int offersAtStart(AppDelegate& delegate)
    {
        const int before = alerts.count();
        delegate.checkForPreviousCrash();
        EXPECT_EQ(alerts.count(), before) << "shown before the launch returned";
        TestEnvironment::waitFor([&] { return alerts.count() > before; }, std::chrono::milliseconds(300));
        return alerts.count() - before;
    }
};

}  // namespace

TEST_F(CrashOffer, SendingAttachesTheLogAndTheNewestRecordByName)
{
    Logger::shared().info("a line, so the log file exists");
    Logger::shared().waitForPendingWrites();
    const struct {
        QStringList files;
        const char* newest;
        QStringList planted = {};
    } table[] = {
        {{"crash_100.txt", "crash_900.txt", "crash_500.txt"}, "crash_900.txt"},
        {{"crash_99.txt", "crash_100.txt"}, "crash_99.txt"},  // by name, not by number
        {{"crash_100.txt", "crash_100_01.txt"}, "crash_100_01.txt"},  // two crashes in one second
        {{}, nullptr, {"crash_notes.log"}},                    // only the marker and a log: no record
        // Only what the handler named and wrote goes out: a file planted in
        // the folder that would sort last is passed over for the next one,
        // whatever its name, and so is one named like a record that is none.
        {{"crash_100.txt"}, "crash_100.txt", {"zzzcrash_x.txt"}},
        {{"crash_100.txt"}, "crash_100.txt", {"crash_x.txt", "crash_2.txt.txt", "Crash_9.txt", "crash_9.TXT"}},
        {{"crash_100.txt"}, "crash_100.txt", {"crash_200.txt"}},
        {{}, nullptr, {"zzzcrash_x.txt", "crash_200.txt"}},
        // A planted name that would sort last but could add a recipient or a
        // header in the mail program is passed over for the next one.
        {{"crash_100.txt", "crash_9',to=evil@example.org'.txt"}, "crash_100.txt"},
        {{"crash_100.txt", "crash_9\",to=evil@example.org.txt"}, "crash_100.txt"},
        {{"crash_100.txt", "crash_9,evil@example.org.txt"}, "crash_100.txt"},
        {{"crash_100.txt", "crash_9\nBcc: evil@example.org.txt"}, "crash_100.txt"},
        {{"crash_9\rto=evil@example.org.txt"}, nullptr},
    };
    for (const auto& row : table) {
        SCOPED_TRACE((row.files + row.planted).join(",").toStdString());
        QDir(crashDir()).removeRecursively();
        CrashHandler handler(crashDir());
        recordCrash(row.files, row.planted);
        AppDelegate delegate;
        delegate.setCrashHandler(&handler);
        mail.messages.clear();

        alerts.answer(0);  // Send Report
        ASSERT_EQ(offersAtStart(delegate), 1);
        EXPECT_EQ(alerts.last().style, Alert::Style::Critical);
        EXPECT_EQ(alerts.last().messageText, "Pelloquin Quit Unexpectedly");
        EXPECT_EQ(alerts.last().buttons, (QStringList{"Send Report", "Don't Send"}));
        ASSERT_EQ(mail.messages.size(), 1);
        const MailMessage& message = mail.messages.first();
        EXPECT_EQ(message.recipients, QStringList{AppConfig::supportEmail});
        EXPECT_EQ(message.subject, AppConfig::crashReportSubject);
        EXPECT_EQ(message.body, "Please describe what you were doing before the crash:\n\n");
        QStringList expected{Logger::shared().getLogFileURL()};
        if (row.newest)
            expected << crashDir() + "/" + row.newest;
        EXPECT_EQ(message.attachments, expected);

        // Once per crash: the next start offers nothing, and the records stay.
        EXPECT_FALSE(handler.hasPendingCrashReport());
        EXPECT_EQ(offersAtStart(delegate), 0);
        EXPECT_EQ(QDir(crashDir()).entryList(QDir::Files).size(), row.files.size() + row.planted.size());
    }
}

TEST_F(CrashOffer, DontSendClearsTheMarkerWithoutMail)
{
    CrashHandler handler(crashDir());
    AppDelegate delegate;
    delegate.setCrashHandler(&handler);
    EXPECT_EQ(offersAtStart(delegate), 0) << "no marker, no offer";

    recordCrash({"crash_1700000000.txt"});
    alerts.answer(1);
    ASSERT_EQ(offersAtStart(delegate), 1);
    EXPECT_TRUE(alerts.last().raisedUnasked) << "the offer comes on its own at start";
    EXPECT_TRUE(mail.messages.isEmpty());
    EXPECT_FALSE(handler.hasPendingCrashReport());
}

// The program ended while the offer waited (a Quit from the tray): nobody
// answered it, and the next start offers it again.
TEST_F(CrashOffer, AnOfferTheProgramEndedBeforeItWasAnsweredComesAgain)
{
    CrashHandler handler(crashDir());
    AppDelegate delegate;
    delegate.setCrashHandler(&handler);
    recordCrash({"crash_1700000000.txt"});
    alerts.answer(Alert::unanswered);
    ASSERT_EQ(offersAtStart(delegate), 1);
    EXPECT_TRUE(mail.messages.isEmpty());
    EXPECT_TRUE(handler.hasPendingCrashReport()) << "the offer went unanswered and is not made again";
    alerts.answer(Alert::dismissed);  // closed by the user: an answer
    EXPECT_EQ(offersAtStart(delegate), 1);
    EXPECT_FALSE(handler.hasPendingCrashReport());
}

TEST_F(CrashOffer, WithoutAMailProgramTheSupportAddressCanBeCopied)
{
    CrashHandler handler(crashDir());
    AppDelegate delegate;
    delegate.setCrashHandler(&handler);
    const struct {
        const char* what;
        bool available;
        bool succeeds;
    } cases[] = {{"no xdg-email", false, true}, {"xdg-email finds no mail program", true, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        mail.available = row.available;
        mail.succeeds = row.succeeds;
        QGuiApplication::clipboard()->setText("something else");
        recordCrash({"crash_1700000000.txt"});
        alerts.answer(0);  // Send Report
        alerts.answer(0);  // Copy Email Address
        ASSERT_EQ(offersAtStart(delegate), 2);
        EXPECT_EQ(alerts.last().style, Alert::Style::Warning);
        EXPECT_EQ(alerts.last().messageText, "No Email Client Found");
        EXPECT_EQ(alerts.last().buttons, (QStringList{"Copy Email Address", "OK"}));
        EXPECT_FALSE(alerts.last().raisedUnasked) << "the address the user asked for waits beside another program";
        EXPECT_EQ(QGuiApplication::clipboard()->text(), AppConfig::supportEmail);
        EXPECT_FALSE(handler.hasPendingCrashReport());
    }
}

TEST(XdgMailComposer, EveryTextIsItsOwnArgument)
{
    MailMessage message;
    message.recipients = {"support@example.org", "--evil"};
    message.subject = "Crash & \"report\"; rm -rf ~";
    message.body = "Line one\n\nLine $(two)";
    message.attachments = {"/tmp/a b.log", "/tmp/crash_1.txt"};
    EXPECT_EQ(XdgMailComposer::arguments(message),
              (QStringList{"--utf8", "--subject", message.subject, "--body", message.body, "--attach", "/tmp/a b.log",
                           "--attach", "/tmp/crash_1.txt", "support@example.org"}));
}
