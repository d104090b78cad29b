// The support pages without a network, driven from outside: the welcome
// window's links and the About window's Help button open the pages shipped
// beside the program through the desktop's opener (a stand-in xdg-open that
// records what it is given); Check for Updates in a build without an update
// key or web host opens the help's section on updates, with no alert, and
// on a desktop without a web browser says where that page is, in an alert
// with one button that leaves the clipboard as it was, without taking keys
// the user types in another program meanwhile. Alerts the user asks for
// while such an alert waits are modal and take the keyboard.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <ostream>

using namespace Journey;
using XTools::DesktopProgram;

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

    // Puts `text` on the clipboard as another program does.
    static bool setClipboard(const QString& text)
    {
        bool copied = false;
        TestEnvironment::runProgram(QStringLiteral("sh"),
                                    {QStringLiteral("-c"),
                                     QStringLiteral("printf %s '%1' | xclip -selection clipboard -i >/dev/null 2>&1").arg(text)},
                                    &copied);
        return copied && TestEnvironment::waitFor([&] { return clipboardText() == text; });
    }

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
// says where the page is; its one button, pressed by Return, closes it and
// leaves the clipboard as it was.
TEST_F(SupportLinksJourney, CheckForUpdatesWithoutABrowserSaysWhereThePageIs)
{
    QFile::remove(fakeProgramsPath() + "/xdg-open");
    ASSERT_TRUE(setClipboard(QStringLiteral("kept on the clipboard")));
    writePreferences(setUpDone());
    startReadyProgram();
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("About Pelloquin"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("About Pelloquin"))) << "no About window";
    pressControl(QStringLiteral("About Pelloquin"), {"Tab"});  // Check for Updates

    const QString title = QStringLiteral("Unable to Open Link");
    ASSERT_TRUE(waitForWindowNamed(title, 30s)) << "Check for Updates failed without a word";
    screenshot(QStringLiteral("update-page-not-opened"));
    const QString address = QUrl::fromLocalFile(programPages() + "help.html").toString() + "#updates";
    activateWindowNamed(title);
    pressKeys(QStringLiteral("Return"));  // OK
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(title).isEmpty(); })) << "Return did not close the alert";
    EXPECT_EQ(clipboardText(), QStringLiteral("kept on the clipboard")) << "the alert wrote the clipboard";
    EXPECT_NE(clipboardText(), address);
}

namespace {

// The program the user works in beside ours: a plain X client (xev), which
// sets no user time on its window, or an ordinary Qt program with a one-line
// field, which sets one and takes the keyboard through WM_TAKE_FOCUS. Each
// says which keys reached it.
enum class Other { plainXClient, qtField };

class OtherProgram {
public:
    static constexpr const char* title = "Another Program";
    explicit OtherProgram(Other kind)
        : kind_(kind)
    {
        // At the bottom right, clear of our main window, the About window
        // and the note.
        if (kind == Other::qtField) {
            program_.start(TestEnvironment::binaryDir() + QStringLiteral("/tests/pelloquin-typing-window"),
                           {QString::fromLatin1(title), QStringLiteral("1180"), QStringLiteral("900")});
        } else {
            // Line by line, so that each key is seen as it comes.
            program_.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("xev"), QStringLiteral("-name"), QString::fromLatin1(title),
                                                      QStringLiteral("-geometry"), QStringLiteral("700x80+1180+900"), QStringLiteral("-event"),
                                                      QStringLiteral("keyboard")});
        }
        program_.waitForStarted();
    }
    ~OtherProgram()
    {
        program_.kill();
        program_.waitForFinished();
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // The text its key presses so far make.
    QString typed()
    {
        said_ += QString::fromUtf8(program_.readAllStandardOutput());
        if (kind_ == Other::qtField) {
            const QStringList lines = said_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.isEmpty() ? QString() : lines.last().mid(QStringLiteral("text: ").size());
        }
        QString text;
        static const QRegularExpression press(QStringLiteral(R"(KeyPress event(?:[^\n]*\n){2}[^\n]*\(keysym 0x[0-9a-f]+, (\w+)\))"));
        for (auto match = press.globalMatch(said_); match.hasNext();) {
            const QString key = match.next().captured(1);
            text += key == QLatin1String("space") ? QStringLiteral(" ") : key;
        }
        return text;
    }

private:
    Other kind_;
    QProcess program_;
    QString said_;
};

enum class Desk { openbox, xfwm4 };

struct HeldAlertCase {
    Desk desk;
    Other other;
};

void PrintTo(const HeldAlertCase& c, std::ostream* out)
{
    *out << (c.desk == Desk::xfwm4 ? "xfwm4" : "openbox") << ", " << (c.other == Other::qtField ? "a Qt program" : "a plain X client");
}

class HeldAlertJourney : public SupportLinksJourney, public ::testing::WithParamInterface<HeldAlertCase> {
protected:
    void SetUp() override
    {
        SupportLinksJourney::SetUp();
        if (GetParam().desk == Desk::xfwm4) {
            desk_ = std::make_unique<DesktopProgram>(QStringLiteral("xfwm4"), QStringList{"--replace", "--compositor=on", "--sm-client-disable"});
            ASSERT_TRUE(desk_->started()) << "xfwm4 is not installed";
            ASSERT_TRUE(TestEnvironment::waitFor(XTools::compositorRunning, 20s)) << "xfwm4 did not start compositing";
        }
    }

private:
    std::unique_ptr<DesktopProgram> desk_;
};

}  // namespace

// A page that did not open is told by an alert the program raises on its
// own. It waits while a note is typed in; then the user clicks into the
// program they had open beside ours. The alert comes up beside that program
// without the keyboard, so that nothing typed there reaches it (a letter
// or a space would answer it unread), and takes the keyboard once the user
// turns to it. A message box is modal, and Qt asks the window manager to
// activate a modal window as it is mapped, which openbox and xfwm4 grant
// whatever the window's user time says: this alert is not modal.
TEST_P(HeldAlertJourney, AnAlertRaisedOnItsOwnTakesNoKeyTypedInAnotherProgram)
{
    // An opener that fails only when the test says, once the note is typed in.
    const QString fail = profilePath() + QStringLiteral("/opener-fails");
    installFakeProgram("xdg-open", QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done\nexit 4").arg(fail));
    const QString kept = QStringLiteral("kept on the clipboard");
    ASSERT_TRUE(setClipboard(kept)) << "the clipboard could not be set";

    // The other program is open before ours has the keyboard, as the
    // user's own programs are.
    OtherProgram other(GetParam().other);
    const QString otherTitle = QString::fromLatin1(OtherProgram::title);
    ASSERT_TRUE(waitForWindowNamed(otherTitle)) << "the other program did not start";

    writePreferences(setUpDone());
    startReadyProgram();
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("About Pelloquin"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("About Pelloquin"))) << "no About window";
    pressControl(QStringLiteral("About Pelloquin"), {"Tab"});  // Check for Updates: the opener waits
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("New PelloquinNote"), &why)) << why.toStdString();
    const QString noteTitle = QStringLiteral("Pelloquin Note");
    ASSERT_TRUE(waitForActiveWindowNamed(noteTitle)) << "the note did not take the keyboard";
    ASSERT_TRUE(xdotool({"type", "a note"}));
    QFile(fail).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitForLog(QStringLiteral("An alert waits until the text field being typed in loses the keyboard")))
        << logText().right(2000).toStdString();

    const QRect otherFrame = windowsNamed(otherTitle).first().frame;
    ASSERT_TRUE(xdotool({"mousemove", QString::number(otherFrame.center().x()), QString::number(otherFrame.center().y()),
                         "click", "1"}));
    const QString alert = QStringLiteral("Unable to Open Link");
    ASSERT_TRUE(waitForWindowNamed(alert, 20s)) << "the held alert never came";
    screenshot(QStringLiteral("alert-beside-another-program"));
    // Above the About window it came from, its buttons in sight.
    const QString alertId = windowsNamed(alert).first().id;
    const QString aboutId = windowsNamed(QStringLiteral("About Pelloquin")).first().id;
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QStringList order = XTools::stackingOrder();
        return order.contains(alertId) && order.indexOf(alertId) > order.indexOf(aboutId);
    })) << "the alert lies under the About window; stacking " << XTools::stackingOrder().join(' ').toStdString();
    EXPECT_TRUE(waitForActiveWindowNamed(otherTitle)) << "the click did not leave the other program the keyboard: "
                                                       << activeWindow().toStdString();

    const QString sentence = QStringLiteral("keys meant for the other program");
    ASSERT_TRUE(xdotool({"type", "--delay", "20", sentence}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return other.typed() == sentence; }))
        << "the other program got \"" << other.typed().toStdString() << "\"";
    EXPECT_TRUE(waitForActiveWindowNamed(otherTitle, 1s)) << "the alert took the keyboard: " << activeWindow().toStdString();
    EXPECT_EQ(clipboardText(), kept) << "a key pressed the alert's button";
    ASSERT_FALSE(windowsNamed(alert).isEmpty()) << "a key answered the alert unread";

    // Turned to, it takes the keyboard and answers it.
    activateWindowNamed(alert);
    pressKeys(QStringLiteral("Return"));  // OK
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(alert).isEmpty(); }));
    EXPECT_EQ(clipboardText(), kept);
}

// openbox first: xfwm4 replaces it for the rest of the program's desktop.
INSTANTIATE_TEST_SUITE_P(DesksAndPrograms, HeldAlertJourney,
                         ::testing::Values(HeldAlertCase{Desk::openbox, Other::plainXClient}, HeldAlertCase{Desk::openbox, Other::qtField},
                                           HeldAlertCase{Desk::xfwm4, Other::plainXClient}, HeldAlertCase{Desk::xfwm4, Other::qtField}),
                         [](const ::testing::TestParamInfo<HeldAlertCase>& info) {
                             return std::string(info.param.desk == Desk::xfwm4 ? "Xfwm4" : "Openbox") +
                                    (info.param.other == Other::qtField ? "QtProgram" : "PlainXClient");
                         });

namespace {

// Whether the window manager holds the window `id` as modal: Qt marks every
// modal window so (_NET_WM_STATE_MODAL) as it maps it.
bool isModal(const QString& id)
{
    return TestEnvironment::runProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")})
        .contains("_NET_WM_STATE_MODAL");
}

}  // namespace

// The crash offer, raised on its own at a start while the user types in
// another program, waits beside it without the keyboard. Meanwhile the
// alerts the user asks for from the tray are modal, as alerts are, and the
// Quit prompt takes the keyboard at once; Help clicked three times on a
// desktop that cannot open the page is told once, after the offer, by an
// alert whose one button leaves the clipboard as it was.
TEST_F(SupportLinksJourney, AlertsTheUserAsksForAreModalWhileAnAlertRaisedOnItsOwnWaits)
{
    // Every page handed to the desktop is recorded, then not opened.
    installFakeProgram("xdg-open", QStringLiteral("printf '%s\\n' \"$@\" >> '%1'\nexit 4").arg(recordFile()));
    const QString crashes = profilePath() + QStringLiteral("/.local/state/MorrowFell/Pelloquin/Logs/Crashes");
    ASSERT_TRUE(QDir().mkpath(crashes));
    QFile marker(crashes + QStringLiteral("/.crash_marker"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly) && marker.write("crash_occurred") > 0);
    marker.close();
    const QString kept = QStringLiteral("kept on the clipboard");
    ASSERT_TRUE(setClipboard(kept)) << "the clipboard could not be set";

    OtherProgram other(Other::qtField);
    const QString otherTitle = QString::fromLatin1(OtherProgram::title);
    ASSERT_TRUE(waitForWindowNamed(otherTitle)) << "the other program did not start";
    ASSERT_TRUE(activateWindowNamed(otherTitle));
    ASSERT_TRUE(waitForActiveWindowNamed(otherTitle));
    writePreferences(setUpDone());
    startReadyProgram();
    const QString offer = QStringLiteral("Pelloquin Quit Unexpectedly");
    ASSERT_TRUE(waitForWindowNamed(offer, 20s)) << "no crash-report offer";
    ASSERT_TRUE(waitForActiveWindowNamed(otherTitle)) << "the offer took the keyboard: " << activeWindow().toStdString();
    ASSERT_FALSE(isModal(windowsNamed(offer).first().id)) << "the offer raised on its own is modal";

    // A capture, so that Quit asks first.
    ASSERT_TRUE(pin(QRect(100, 640, 240, 160)));
    const struct {
        const char* item;    // in the tray menu
        const char* prompt;  // the alert it leads to
        bool activated;      // which its command activates the program for
    } asked[] = {
        {"Quit Pelloquin", "Save Pelloquin before quitting?", true},
        {"Clear Cache", "Clear the Cache?", false},
    };
    QString why;
    for (const auto& command : asked) {
        SCOPED_TRACE(command.item);
        const QString prompt = QString::fromUtf8(command.prompt);
        ASSERT_TRUE(chooseTrayMenuItem(QString::fromUtf8(command.item), &why)) << why.toStdString();
        ASSERT_TRUE(waitForWindowNamed(prompt)) << "no alert";
        screenshot(QString::fromUtf8(command.item).toLower().replace(u' ', u'-') + QStringLiteral("-while-the-offer-waits"));
        const QString id = windowsNamed(prompt).first().id;
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return isModal(id); })) << "the alert is not modal";
        if (command.activated) {
            EXPECT_TRUE(waitForActiveWindowNamed(prompt)) << "the alert did not take the keyboard: " << activeWindow().toStdString();
        }
        activateWindowNamed(prompt);
        pressKeys(QStringLiteral("Escape"));  // Cancel
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(prompt).isEmpty(); })) << "Escape left the alert up";
        ASSERT_EQ(program()->state(), QProcess::Running);
    }

    // Help, three times, from the About window: the desktop opens nothing.
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("About Pelloquin"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("About Pelloquin"))) << "no About window";
    // Licenses has the focus; then Check for Updates, Help.
    pressControl(QStringLiteral("About Pelloquin"), {"Tab", "Tab"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return opened().size() == 1; }, 10s)) << "Help handed nothing to the desktop";
    for (int click = 2; click <= 3; ++click) {
        pressControl(QStringLiteral("About Pelloquin"), {});
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return opened().size() == click; }, 10s)) << "click " << click;
    }
    const QString alert = QStringLiteral("Unable to Open Link");
    EXPECT_TRUE(TestEnvironment::staysFalseFor([&] { return !windowsNamed(alert).isEmpty(); }, 2s))
        << "the page's alert came over the waiting offer";

    // The offer answered (Don't Send): the page's alert comes, once.
    activateWindowNamed(offer);
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForWindowNamed(alert, 20s)) << "the page that did not open was not told";
    screenshot(QStringLiteral("page-not-opened"));
    const QString shown = windowsNamed(alert).first().id;
    activateWindowNamed(alert);
    pressKeys(QStringLiteral("Return"));  // OK
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QList<Window> left = windowsNamed(alert);
        return std::none_of(left.cbegin(), left.cend(), [&](const Window& window) { return window.id == shown; });
    })) << "Return did not close the alert";
    EXPECT_EQ(clipboardText(), kept) << "the alert wrote the clipboard";
    EXPECT_TRUE(TestEnvironment::staysFalseFor([&] { return !windowsNamed(alert).isEmpty(); }, 3s))
        << "three clicks on Help, more than one alert";
}
