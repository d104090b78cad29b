// Check for Updates from the About window on a real X server, with the feed
// served from this machine: the user clicks the button, the dialog of a newer
// signed version appears, and Return (Download) hands its download page to
// the desktop. A feed with a bad signature brings the failure notice instead.
#include "App/UpdateManager.h"
#include "Core/AppInfoKey.h"
#include "Platform/UpdateSignature.h"
#include "UI/AboutWindowController.h"
#include "support/JourneySupport.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingWorkspaceOpener.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct UpdatingDelegate : AboutWindowDelegate {
    UpdateManager* manager = nullptr;
    void checkForUpdates() override
    {
        manager->checkForUpdates(std::nullopt, std::nullopt, [](const QString&) { return false; });
    }
    void showHelp() override {}
    void openPrivacyPolicy() override {}
    void openTermsOfUse() override {}
};

// Watches for the modal dialog that the check opens (it runs its own event
// loop, so the test answers it from a timer), notes its title and presses
// Return in it, as the user would.
class DialogWatcher : public QObject {
public:
    QString title;
    DialogWatcher()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible() || !title.isEmpty())
                return;
            title = dialog->windowTitle();
            Journey::xdotool({"search", "--name", Journey::posixPattern(title), "windowactivate", "--sync"});
            Journey::pressKeys("Return");
        });
        timer_.start(100);
    }

private:
    QTimer timer_;
};

QByteArray signedFeed(const QString& version, const QByteArray& privateKey)
{
    const QByteArray text = QJsonDocument(QJsonObject{{"version", version}, {"downloadPage", "https://downloads.example/" + version}})
                                .toJson(QJsonDocument::Compact);
    return UpdateFeed::signedDocument(text, UpdateSignature::sign(text, privateKey));
}

}  // namespace

TEST(UpdateCheckX11, TheAboutWindowsButtonOffersANewerSignedVersionOnly)
{
    const UpdateSignature::KeyPair key = UpdateSignature::generateKeyPair();
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    RecordingWorkspaceOpener opener;
    UpdateManager manager({{AppInfoKeys::toString(AppInfoKey::updatePublicKey), QString::fromLatin1(key.publicKey.toBase64())},
                           {AppInfoKeys::toString(AppInfoKey::updateFeedURL), server.url("/feed").toString()},
                           {AppInfoKeys::toString(AppInfoKey::bundleShortVersion), "1.0.0"}});
    manager.configure();
    UpdatingDelegate delegate;
    delegate.manager = &manager;
    AboutWindowController about(&delegate, {"en"});
    about.show();
    QPushButton* button = about.findChild<QPushButton*>("checkUpdatesButton");
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !Journey::windowsNamed("About Pelloquin").isEmpty(); }));

    const struct {
        const char* what;
        QByteArray feed;
        const char* dialog;
        int opened;
    } table[] = {
        {"newer and signed", signedFeed("1.1.0", key.privateKey), "A New Version of Pelloquin Is Available", 1},
        {"signed with another key", signedFeed("9.0.0", UpdateSignature::generateKeyPair().privateKey), "Update Check Failed", 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        server.body = row.feed;
        opener.opened.clear();
        DialogWatcher watcher;
        const QPoint centre = button->mapToGlobal(button->rect().center());
        Journey::xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return !watcher.title.isEmpty(); }, std::chrono::seconds(15))) << "no dialog";
        EXPECT_EQ(watcher.title, row.dialog);
        ASSERT_TRUE(TestEnvironment::waitFor([] { return QApplication::activeModalWidget() == nullptr; }));
        ASSERT_EQ(opener.opened.size(), row.opened);
        if (row.opened) {
            EXPECT_EQ(opener.opened.first(), QUrl("https://downloads.example/1.1.0"));
        }
    }
}
