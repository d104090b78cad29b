#include "App/PelloquinApp.h"

#include "App/AppDelegate.h"
#include "App/FinalWrites.h"
#include "App/UserNotices.h"
#include "Cache/CacheManager.h"
#include "Core/AuditLogger.h"
#include "Core/BidiText.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/SymbolIcons.h"
#include "Platform/Alert.h"
#include "Platform/InstanceLauncher.h"
#include "Platform/InstanceLock.h"
#include "Platform/MemoryPolicy.h"
#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"
#include "Platform/TextRecognizer.h"
#include "Core/AppSettings.h"
#include "Platform/PreferencesStore.h"
#include "Platform/ProfileOwner.h"
#include "Platform/XdgPaths.h"
#include "UI/MenuStyle.h"
#include "UI/StickyNoteManager.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace {

// The language the user chose in Settings, read straight from the
// preferences file: a start that does not run reads, writes and logs nothing
// else of the running instance's.
QString chosenLanguage()
{
    QFile file(PreferencesStore::standardFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject preferences = QJsonDocument::fromJson(file.read(1 << 20)).object();
    const QString code = preferences.value(QStringLiteral("AppLanguage")).toString();
    return code == QStringLiteral("system") ? QString() : code;
}

// The texts of a start that does not run, in the user's language: on
// settings kept in memory only, which nothing writes to disk.
LanguageManager& startTexts()
{
    static PreferencesStore* const store = new PreferencesStore(QString());
    static AppSettings* const settings = new AppSettings(*store);
    static LanguageManager* const texts = new LanguageManager(*settings, QStringLiteral(":/strings"), [] {
        QStringList languages = LanguageManager::systemPreferredLanguages();
        if (const QString chosen = chosenLanguage(); !chosen.isEmpty())
            languages.prepend(chosen);
        return languages;
    });
    return *texts;
}

QString userName(qint64 uid)
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[1024];
    if (uid >= 0 && ::getpwuid_r(uid_t(uid), &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name) + QStringLiteral(" (") + QString::number(uid) + u')';
    return QString::number(uid);
}

// A process of another account (root started with a user's folders, as
// sudo -E does) writes nothing there, and leaves no file the user could not
// read or replace: it runs as over folders it cannot write. Called before
// the application object starts any thread: each thread holds its own
// powers, and the ones started later take them from this one.
void keepOffAnotherAccountsProfile()
{
    if (ProfileOwner::otherAccount({XdgPaths::appDataDir(), XdgPaths::preferencesDir(), XdgPaths::logsDir(),
                                    XdgPaths::cacheHome(), qEnvironmentVariable("HOME")}) >= 0)
        ProfileOwner::giveUpWritingOtherAccountsFiles();
}

QString startFailureText(LinkHandOver::Undelivered why, const QString& link, qint64 holder, qint64 holderUser,
                         qint64 nameHolder, qint64 nameHolderUser)
{
    LanguageManager& texts = startTexts();
    const QString shown = QString::fromStdString(LinkHandOver::shownLink(link.toUtf8().toStdString()));
    const QString process = holder > 0 ? QString::number(holder) : QStringLiteral("?");
    const QString notOpened = link.isEmpty() ? QString() : u' ' + texts.string("alert_start_failed_link_not_opened_msg").arg(shown);
    switch (why) {
    case LinkHandOver::Undelivered::busy:
        if (link.isEmpty() && holder > 0)
            return texts.string("alert_start_failed_busy_no_link_msg").arg(holder);
        if (link.isEmpty())
            return texts.string("alert_start_failed_unanswered_unknown_msg");
        return holder > 0 ? texts.string("alert_start_failed_busy_msg").arg(shown, QString::number(holder))
                          : texts.string("alert_start_failed_busy_unknown_msg").arg(shown);
    case LinkHandOver::Undelivered::refused:
        return texts.string("alert_start_failed_refused_msg").arg(shown, QString::number(LinkHandOver::maximumMessageLength - 1));
    case LinkHandOver::Undelivered::unanswered:
        return (holder > 0 ? texts.string("alert_start_failed_unanswered_msg").arg(holder)
                           : texts.string("alert_start_failed_unanswered_unknown_msg")) + notOpened;
    case LinkHandOver::Undelivered::otherAccount:
        return texts.string("alert_start_failed_other_account_msg").arg(process, userName(holderUser)) + notOpened;
    case LinkHandOver::Undelivered::otherUser:
        break;
    }
    return (nameHolder > 0 ? texts.string("alert_start_failed_other_user_msg")
                                 .arg(process, QString::number(nameHolder), userName(nameHolderUser))
                           : texts.string("alert_start_failed_other_user_unknown_msg").arg(process)) + notOpened;
}

}  // namespace

AppDelegate& PelloquinApp::delegate()
{
    static AppDelegate* delegate = new AppDelegate();  // lives until the process ends
    return *delegate;
}

int PelloquinApp::run(int argc, char** argv, const QString& link)
{
    // A restart's new instance starts only once the old one has gone: before
    // that it would hand itself to the quitting instance and vanish.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const qint64 previous = InstanceLauncher::pidToWaitFor(arguments))
        InstanceLauncher::waitForExitOf(previous, std::chrono::seconds(30));
    keepOffAnotherAccountsProfile();

    int status = 0;
    // Kept past the application object: the lock goes last, once everything
    // this instance writes is written.
    std::unique_ptr<InstanceLock> lock;
    // What is still written once the program ends, waited for after its
    // windows are gone.
    std::optional<FinalWrites> ending;
    bool loadsAbandoned = false;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Pelloquin"));
        QApplication::setOrganizationName(QStringLiteral("MorrowFell"));
        QApplication::setDesktopFileName(QStringLiteral("pelloquin"));
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setStyle(new MenuStyle);  // the application owns it
        // Every titled window shows it, the alerts and dialogs too, where
        // some window managers draw a blank one instead.
        QApplication::setWindowIcon(SymbolIcons::windowIcon());

        SingleInstance instance;
        switch (instance.start(link)) {
        case SingleInstance::Role::secondary:
            return 0;  // the running instance has the link
        case SingleInstance::Role::busy:
            tellStartFailure(LinkHandOver::Undelivered::busy, link, instance.lockHolder());
            return 1;
        case SingleInstance::Role::refused:
            tellStartFailure(LinkHandOver::Undelivered::refused, link);
            return 1;
        case SingleInstance::Role::unanswered:
            tellStartFailure(LinkHandOver::Undelivered::unanswered, link, instance.lockHolder());
            return 1;
        case SingleInstance::Role::otherAccount:
            tellStartFailure(LinkHandOver::Undelivered::otherAccount, link, instance.lockHolder(), instance.lockHolderUser());
            return 1;
        case SingleInstance::Role::otherUser:
            tellStartFailure(LinkHandOver::Undelivered::otherUser, link, instance.lockHolder(), instance.lockHolderUser(),
                             instance.nameHolder(), instance.nameHolderUser());
            return 1;
        case SingleInstance::Role::primary:
            break;
        }

        // The first use opens the log: rotation, then the session banner.
        Logger::shared();
        if (!instance.dataFolderProblem().isEmpty())
            Logger::shared().warning(QStringLiteral("Cannot write the data folder: ") + instance.dataFolderProblem());
        if (!instance.lockProblem().isEmpty())
            Logger::shared().warning(QStringLiteral("The data folder cannot hold the single-instance lock, the socket's "
                                                    "name keeps starts apart: ") + instance.lockProblem());
        if (!instance.handOverProblem().isEmpty())
            Logger::shared().warning(QStringLiteral("Later starts cannot hand their links to this instance: ") +
                                     instance.handOverProblem());

        ending.emplace(CacheManager::shared(), FinalWrites::programLimits);
        ending->alsoWaitFor(QStringLiteral("the open notes"),
                            [](std::chrono::milliseconds within) { return StickyNoteManager::shared().waitForQuitWrites(within); });
        ending->alsoWaitFor(QStringLiteral("the audit trail"),
                            [](std::chrono::milliseconds within) { return AuditLogger::shared().waitForPendingWrites(within); });
        AppDelegate& appDelegate = delegate();
        // The limits of the end hold from its first step, whatever comes between.
        QObject::connect(&appDelegate, &AppDelegate::terminationStarted, &appDelegate, [&ending] { ending->start(); });
        // From the first step of the teardown on, a later start waits for
        // this process to end and then runs, instead of handing its link to
        // an instance that would never act on it.
        QObject::connect(&appDelegate, &AppDelegate::terminationStarted, &instance, &SingleInstance::stopListening);
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::stopListening);
        QObject::connect(&instance, &SingleInstance::messageReceived, &appDelegate, [&appDelegate](const QString& message) {
            if (!message.isEmpty())
                appDelegate.handleDeepLink(message);
        });
        // The session's logout asks before captures with annotations are lost.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &appDelegate, [&appDelegate](QSessionManager& manager) {
            if (manager.allowsInteraction() && !appDelegate.applicationShouldTerminate())
                manager.cancel();
            manager.release();
        });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &appDelegate, [&appDelegate] { appDelegate.applicationWillTerminate(); });
        // A session that ends sends SIGTERM; nobody can answer a question then.
        TerminationSignals terminationSignals;
        QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &appDelegate,
                         [&appDelegate](int number) { appDelegate.terminateWithoutQuestions(number); });

        QTimer::singleShot(0, &appDelegate, [&appDelegate, link, problem = instance.dataFolderProblem(),
                                             owner = instance.dataFolderOwner()] {
            appDelegate.applicationDidFinishLaunching();
            if (!problem.isEmpty())
                tellDataFolderUnwritable(appDelegate, problem, owner);
            if (!link.isEmpty())
                appDelegate.handleDeepLink(link);
        });
        status = app.exec();
        // Never waited for: Tesseract cannot be stopped inside a load, which
        // takes seconds on a busy machine, and the lock is held meanwhile.
        loadsAbandoned = TextRecognizer::shared().abandonLoading();
        lock = instance.passLock();
    }
    // The windows are gone, so the session is not held up by them.
    const bool written = ending->wait();
    ending->reportLost(delegate().capturesNotKept());
    // The log's own disk may hang as well: its last lines are waited for
    // only so long, and the exit handlers, which wait for them, are skipped.
    const bool logged = Logger::shared().waitForPendingWrites(std::chrono::seconds(2));
    if (!written || !logged) {
        // A write still runs: the exit handlers must not tear down under it.
        std::fflush(nullptr);
        lock.reset();  // held by no thread stuck in the kernel
        ::_exit(status);
    }
    lock.reset();
    if (loadsAbandoned) {
        // A load still under way uses what the exit handlers would free
        // under it (a crash at the end): everything is written, so the
        // process ends without them.
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

// Once, at start: whatever the program writes beside its data fails, and a
// capture closed meanwhile would otherwise be lost without a word. A
// notification takes no keys from the user's work.
void PelloquinApp::tellDataFolderUnwritable(AppDelegate& appDelegate, const QString& problem, qint64 owner)
{
    LanguageManager& texts = LanguageManager::shared();
    const QString text = owner >= 0 ? texts.string("data_folder_other_account_msg")
                                          .arg(BidiText::leftToRight(XdgPaths::appDataDir(), texts.layoutDirection()), userName(owner))
                                    : texts.string("data_folder_unwritable_msg")
                                          .arg(BidiText::leftToRight(problem, texts.layoutDirection()));
    appDelegate.notices().tellOnce(UserNotices::Topic::dataFolderUnwritable, texts.string("data_folder_unwritable_title"), text);
}

// Said where the user sees it: on the terminal, in the log for a start from
// a script, and in a window for a start from a menu or a browser. The log
// line is appended whole, and closed before the window shows, without the
// rotation a first use of the log does, which would turn over the running
// instance's log under it.
void PelloquinApp::tellStartFailure(LinkHandOver::Undelivered why, const QString& link, qint64 holder, qint64 holderUser,
                                   qint64 nameHolder, qint64 nameHolderUser)
{
    const QString text = startFailureText(why, link, holder, holderUser, nameHolder, nameHolderUser);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    {
        QFile log(XdgPaths::logsDir() + QStringLiteral("/pelloquin.log"));
        if (XdgPaths::ensureUserOnlyDir(XdgPaths::logsDir()) && log.open(QIODevice::Append | QIODevice::WriteOnly)) {
            const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                                 QStringLiteral(" [ERROR] ") + text + u'\n';
            log.write(line.toUtf8());
        }
    }
    // A refused link needs no answer: the start ends at once.
    if (why == LinkHandOver::Undelivered::refused || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return;
    LanguageManager& texts = startTexts();
    QGuiApplication::setLayoutDirection(texts.layoutDirection());
    Alert::shared().run({Alert::Style::Warning, texts.string("alert_start_failed_title"), text, {texts.string("ok")}});
}

// The entry the program looks up when it loads this library (see main.cpp).
extern "C" __attribute__((visibility("default"))) int pelloquinRunApplication(int argc, char** argv, const char* link)
{
    // main() set the allocator's policy with its own copy of it: this
    // library's copy learns that it holds (see MemoryPolicy::ScratchWork).
    MemoryPolicy::returnLargeBlocksToSystem();
    return PelloquinApp::run(argc, argv, QString::fromUtf8(link));
}

// The entry the program looks up to tell the user that a start could not
// hand its link over, before any instance of its own runs (see main.cpp).
// `why` is a LinkHandOver::Undelivered.
extern "C" __attribute__((visibility("default"))) void pelloquinTellStartFailure(int argc, char** argv, int why,
                                                                                 const char* link, long holder,
                                                                                 long holderUser)
{
    keepOffAnotherAccountsProfile();  // the log it writes in may be another account's
    const auto reason = static_cast<LinkHandOver::Undelivered>(why);
    if (reason == LinkHandOver::Undelivered::refused) {
        // No window: no display connection either.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Pelloquin"));
        QCoreApplication::setOrganizationName(QStringLiteral("MorrowFell"));
        PelloquinApp::tellStartFailure(reason, QString::fromUtf8(link), holder, holderUser);
        return;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelloquin"));
    QApplication::setOrganizationName(QStringLiteral("MorrowFell"));
    QApplication::setDesktopFileName(QStringLiteral("pelloquin"));
    QApplication::setWindowIcon(SymbolIcons::windowIcon());
    PelloquinApp::tellStartFailure(reason, QString::fromUtf8(link), holder, holderUser);
}
