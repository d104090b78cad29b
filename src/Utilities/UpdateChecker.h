#pragma once

#include "Utilities/UpdateFeed.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class Inflater;
class QNetworkAccessManager;


// Our own updater: fetches the signed feed over the network, checks its
// signature with the build's key and compares the version with ours. It never
// downloads or runs anything else; what the user is offered is its owner's
// business. Lives on the GUI thread.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        enum class Kind { updateAvailable, upToDate, failed };
        Kind kind = Kind::failed;
        UpdateFeed feed;  // for updateAvailable and upToDate
        QString error;    // for failed, for the log
        bool timedOut = false;  // failed at the overall deadline
    };
    using Completion = std::function<void(const Outcome&)>;

    UpdateChecker(QUrl feedURL, QByteArray publicKey, QString currentVersion, QString currentBuild,
                  QObject* parent = nullptr);
    ~UpdateChecker() override;

    // An https address, or http to this machine (a feed on the network in
    // clear text could be held back by anyone on the way, even if signed).
    static bool isAcceptableFeedURL(const QUrl& url);

    // Whether a redirect from the feed at `feed` to `target` may be followed:
    // only to the same host, and only to https (or, for a feed on this
    // machine, to its own scheme). A feed moved anywhere else is not ours.
    static bool isAcceptableRedirect(const QUrl& feed, const QUrl& target);

    // Starts a check; `done` hears the outcome on the GUI thread. A check
    // asked for while one runs joins it instead of starting another.
    void checkForUpdates(Completion done);
    bool isChecking() const { return reply_ != nullptr; }

    // A server that goes quiet ends the check after timeoutMilliseconds; one
    // that keeps trickling ends it at the overall deadline.
    static constexpr int timeoutMilliseconds = 30000;
    static constexpr int defaultDeadlineMilliseconds = 60000;
    void setDeadline(int milliseconds) { deadlineMilliseconds_ = milliseconds; }
    int deadlineMilliseconds() const { return deadlineMilliseconds_; }

private:
    void finish(const Outcome& outcome);

    QUrl feedURL_;
    QByteArray publicKey_;
    QString currentVersion_;
    QString currentBuild_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    int deadlineMilliseconds_ = defaultDeadlineMilliseconds;
    // Takes what has arrived out of the reply, unpacked; false (the reply
    // aborted, abortReason_ set) once it is more than a feed or no answer.
    bool takeArrived(QNetworkReply* reply);

    QByteArray answer_;    // the running request's answer as it unpacks, at most the cap and one byte
    std::unique_ptr<Inflater> inflater_;  // while the answer comes packed
    QString abortReason_;  // why this checker cut the running request short
    bool timedOut_ = false;
    QList<Completion> waiting_;
};
