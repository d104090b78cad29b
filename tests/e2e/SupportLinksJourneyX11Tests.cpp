// The support pages without a network, driven from outside: the welcome
// window's links and the About window's Help button open the pages shipped
// beside the program through the desktop's opener (a stand-in xdg-open that
// records what it is given); Check for Updates in a build without an update
// key or web host opens the help's section on updates, with no alert, and
// on a desktop without a web browser says where that page is.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace Journey;

namespace {

class SupportLinksJourney : public JourneyTest {
protected:
    QString recordFile() const { return profilePath() + "/xdg-open.args"; }

    void SetUp() override
    {
        JourneyTest::SetUp();
        installFakeProgram("xdg-open", QStringLiteral("printf '%s\\n' \"$@\" >> '%1'").arg(recordFile()));
    }

    QStringList opened() const
    {
        QFile file(recordFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // The shipped page `name` (at `section`, when named) was handed to the
    // desktop, and it is a real file.
    bool openedShippedPage(const QString& name, const QString& section = {}) const
    {
        for (const QString& address : opened()) {
            const QUrl url(address);
            if (url.isLocalFile() && url.toLocalFile() == programPages() + name && QFileInfo(url.toLocalFile()).isFile()
                && url.fragment() == section)
                return true;
        }
        return false;
    }

    // A page of the program's own, handed to the desktop without a section
    // (xdg-open drops "#section" from local pages on plain desktops), that
    // forwards the browser to `name` at `section`.
    bool openedPageLeadingTo(const QString& name, const QString& section, QString* forward = nullptr) const
    {
        const QByteArray target = (QUrl::fromLocalFile(programPages() + name).toString() + '#' + section).toUtf8();
        for (const QString& address : opened()) {
            const QUrl url(address);
            if (!url.isLocalFile() || url.hasFragment())
                continue;
            QFile page(url.toLocalFile());
            if (!page.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = page.readAll();
            if (forward)
                *forward = QString::fromUtf8(text);
            if (text.contains("http-equiv=\"refresh\" content=\"0; url=" + target + '"'))
                return true;
        }
        return false;
    }

    static QString programPages() { return QFileInfo(programBinary()).absolutePath() + "/Support/"; }

    // Moves the keyboard focus with `keys` (Tab, shift+Tab) and presses the control it reaches.
    void pressControl(const QString& window, const QStringList& keys)
    {
        activateWindowNamed(window);
        for (const QString& key : keys)
            pressKeys(key);
        pressKeys(QStringLiteral("space"));
    }
};

}  // namespace

TEST_F(SupportLinksJourney, TheWelcomeWindowsLinksOpenTheShippedPages)
{
    startProgram();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Welcome to Pelloquin")));
    screenshot(QStringLiteral("welcome"));
    // Get Started has the focus; the two links follow it.
    pressControl(QStringLiteral("Welcome to Pelloquin"), {"Tab"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return openedShippedPage("privacy.html"); }, 10s))
        << "opened: " << opened().join(", ").toStdString();
    pressControl(QStringLiteral("Welcome to Pelloquin"), {"Tab"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return openedShippedPage("terms.html"); }, 10s))
        << "opened: " << opened().join(", ").toStdString();
    EXPECT_TRUE(windowsNamed(QStringLiteral("Unable to Open Link")).isEmpty());
}

TEST_F(SupportLinksJourney, TheAboutWindowsHelpAndUpdateCheckOpenTheShippedHelp)
{
    writePreferences(setUpDone());
    startReadyProgram();
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("About Pelloquin"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("About Pelloquin"))) << "no About window";
    screenshot(QStringLiteral("about"));

    // Licenses has the focus; then Check for Updates, Help, Privacy Policy, Terms of Use.
    pressControl(QStringLiteral("About Pelloquin"), {});
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Licenses"))) << "no acknowledgements";
    screenshot(QStringLiteral("licenses"));
    activateWindowNamed(QStringLiteral("Licenses"));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(QStringLiteral("Licenses")).isEmpty(); }));

    pressControl(QStringLiteral("About Pelloquin"), {"Tab", "Tab"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return openedShippedPage("help.html"); }, 10s))
        << "opened: " << opened().join(", ").toStdString();

    pressControl(QStringLiteral("About Pelloquin"), {"shift+Tab"});
    QString forward;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return openedPageLeadingTo("help.html", "updates", &forward); }, 10s))
        << "opened: " << opened().join(", ").toStdString() << "\n" << forward.toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("User requested update check")));
    EXPECT_TRUE(windowsNamed(QStringLiteral("Unable to Open Link")).isEmpty());
    screenshot(QStringLiteral("update-check"));
}

// The real xdg-open on a desktop with no web browser: Check for Updates
// says where the page is, and Copy Address puts it on the clipboard.
TEST_F(SupportLinksJourney, CheckForUpdatesWithoutABrowserSaysWhereThePageIs)
{
    QFile::remove(fakeProgramsPath() + "/xdg-open");
    writePreferences(setUpDone());
    startReadyProgram();
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("About Pelloquin"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("About Pelloquin"))) << "no About window";
    pressControl(QStringLiteral("About Pelloquin"), {"Tab"});  // Check for Updates

    const QString title = QStringLiteral("Unable to Open Link");
    ASSERT_TRUE(waitForWindowNamed(title, 30s)) << "Check for Updates failed without a word";
    screenshot(QStringLiteral("update-page-not-opened"));
    activateWindowNamed(title);
    pressKeys(QStringLiteral("Return"));  // Copy Address
    const QString address = QUrl::fromLocalFile(programPages() + "help.html").toString() + "#updates";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return clipboardText() == address; }, 10s)) << clipboardText().toStdString();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(title).isEmpty(); }));
}
