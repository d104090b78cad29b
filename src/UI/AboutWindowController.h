#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Answers the About window's update, help, privacy and terms buttons.
class AboutWindowDelegate {
public:
    virtual ~AboutWindowDelegate() = default;
    virtual void checkForUpdates() = 0;
    virtual void showHelp() = 0;
    virtual void openPrivacyPolicy() = 0;
    virtual void openTermsOfUse() = 0;
};

// The About window: icon, name, version and build, the rights notice, and the
// buttons for the licences, the update check, help, privacy and terms. For a
// user whose first language is not English, a note on the translation and a
// button that starts a mail to support about a translation error. Its owner
// keeps one and shows it again on every request; closing only hides it. The
// content is fixed when it is built.
class AboutWindowController : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindowController(AboutWindowDelegate* delegate,
                                   QStringList preferredLanguages = defaultPreferredLanguages(),
                                   QWidget* parent = nullptr);

    // Centres the window on the pointer's screen, raises it and gives it the keyboard.
    void show();

    // --- Button and icon actions
    void showLicenses();
    void checkForUpdates();
    void showHelp();
    void openPrivacyPolicy();
    void openTermsOfUse();
    void reportTranslationError();
    // The test crash: with Alt held and PELLOQUIN_ENABLE_TEST_CRASH=1 in the
    // environment, ends the process by a trap signal; otherwise nothing.
    void handleIconClick(Qt::KeyboardModifiers modifiers);

    // --- Rules, separated out so they are testable
    // The user's languages with the one chosen in Settings first.
    static QStringList defaultPreferredLanguages();
    // True unless the first preferred language (English without one) is
    // English or the untranslated C locale.
    static bool translationNoteApplies(const QStringList& preferredLanguages);
    // A mailto address whose subject and body keep every character but the
    // unreserved ones percent-encoded, so "&", "?" and "=" stay text.
    static QUrl translationErrorMailURL(const QString& address, const QString& subject, const QString& body);
    // The acknowledgements: every library the program links, with its licence.
    static QString licensesText();

    QLabel* iconView() const { return icon_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The designed column, or for screens too low for it the icon, name and
    // rights beside the column of buttons (1080p at 2x), or beside the
    // buttons two by two (1366x768 at 2x), and either with a smaller icon
    // and less space above where even that is too tall or too wide (1366x768
    // at 2x in a window manager's frame for 2x screens).
    enum class Layout { column, besideButtons, besideButtonGrid, besideButtonsSmallIcon, besideButtonGridSmallIcon };
    void setupContent(bool withTranslationNote, Layout layout);
    QWidget* createSpacer(int height);
    QPushButton* addButton(const QString& objectName, const QString& title, void (AboutWindowController::*action)());
    void giveButtonsOneWidth();

    AboutWindowDelegate* delegate_;  // not owned; outlives the window
    QLabel* icon_ = nullptr;
    QWidget* content_ = nullptr;  // everything, in a scroll area
    QVBoxLayout* buttonColumn_ = nullptr;
    QGridLayout* buttonGrid_ = nullptr;  // compact: the buttons two by two
};
