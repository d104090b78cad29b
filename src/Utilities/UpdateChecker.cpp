#include "Utilities/UpdateChecker.h"

#include "Core/Logger.h"
#include "Platform/Inflater.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <utility>

UpdateChecker::UpdateChecker(QUrl feedURL, QByteArray publicKey, QString currentVersion, QString currentBuild,
                             QObject* parent)
    : QObject(parent)
    , feedURL_(std::move(feedURL))
    , publicKey_(std::move(publicKey))
    , currentVersion_(std::move(currentVersion))
    , currentBuild_(std::move(currentBuild))
    , network_(new QNetworkAccessManager(this))
{
}

UpdateChecker::~UpdateChecker()
{
    // Going away (the program quits) is not a failed check to tell anyone about.
    waiting_.clear();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

bool UpdateChecker::isAcceptableFeedURL(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && (url.host() == u"localhost" || QHostAddress(url.host()).isLoopback());
}

bool UpdateChecker::isAcceptableRedirect(const QUrl& feed, const QUrl& target)
{
    if (!target.isValid() || target.host().compare(feed.host(), Qt::CaseInsensitive) != 0)
        return false;
    const QString scheme = target.scheme().toLower();
    return scheme == u"https" || (scheme == feed.scheme().toLower() && isAcceptableFeedURL(target));
}

void UpdateChecker::checkForUpdates(Completion done)
{
    waiting_.append(std::move(done));
    if (reply_)
        return;
    if (!isAcceptableFeedURL(feedURL_)) {
        finish({Outcome::Kind::failed, {}, QStringLiteral("the feed address is not https")});
        return;
    }
    QNetworkRequest request(feedURL_);
    // Asked for by name, a packed answer reaches us packed: Qt unpacks the
    // answers it asked for itself all at once, before any of it can be
    // measured, and a packed answer larger than the read buffer stalled
    // there until the deadline. Here it is unpacked as it arrives and cut
    // off as soon as what it unpacks to passes the cap.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    request.setTransferTimeout(timeoutMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    abortReason_.clear();
    timedOut_ = false;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (isAcceptableRedirect(feedURL_, target)) {
            emit reply->redirectAllowed();
            return;
        }
        abortReason_ = QStringLiteral("the feed redirected to %1, which is not https on the feed's own host")
                           .arg(target.toDisplayString(QUrl::RemoveUserInfo));
        reply->abort();
    });
    // The transfer timeout only notices silence; a server sending a byte now
    // and then would hold the check open for ever.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, reply] {
        abortReason_ = QStringLiteral("the update server gave no complete answer in %1 s").arg(deadlineMilliseconds_ / 1000.0);
        timedOut_ = true;
        reply->abort();
    });
    deadline->start(deadlineMilliseconds_);
    // A feed is small; an endless answer is cut off instead of filling memory.
    // Progress alone does not hold it: without a length (chunked), a fast
    // server's data piles up in the reply between two progress signals. The
    // read buffer makes the network stop taking data once more than a feed
    // waits, and each arrival is measured against the cap as it comes.
    reply->setReadBufferSize(UpdateFeed::maxDocumentSize + 1);
    answer_.clear();
    inflater_.reset();
    const auto capAnswer = [this, reply](qint64 received) {
        if (received <= UpdateFeed::maxDocumentSize || !reply->isRunning())
            return;
        abortReason_ = QStringLiteral("the update server's answer is larger than %1 bytes").arg(UpdateFeed::maxDocumentSize);
        reply->abort();
    };
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { takeArrived(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [capAnswer](qint64 received, qint64) { capAnswer(received); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        reply_ = nullptr;
        const bool whole = reply->error() == QNetworkReply::NoError && takeArrived(reply);
        inflater_.reset();
        QByteArray document = std::exchange(answer_, {});
        if (!whole) {
            Outcome failed{Outcome::Kind::failed, {}, abortReason_.isEmpty() ? reply->errorString() : abortReason_};
            failed.timedOut = timedOut_;
            finish(failed);
            return;
        }
        const Result<UpdateFeed> feed = UpdateFeed::fromSignedDocument(document, publicKey_);
        if (!feed) {
            finish({Outcome::Kind::failed, {}, feed.error()});
            return;
        }
        const bool newer = feed->isNewerThan(currentVersion_, currentBuild_);
        finish({newer ? Outcome::Kind::updateAvailable : Outcome::Kind::upToDate, *feed, {}});
    });
}

bool UpdateChecker::takeArrived(QNetworkReply* reply)
{
    const auto cut = [this, reply](const QString& why) {
        if (abortReason_.isEmpty())
            abortReason_ = why;
        if (reply->isRunning())
            reply->abort();
        return false;
    };
    const QString tooLarge = QStringLiteral("the update server's answer is larger than %1 bytes").arg(UpdateFeed::maxDocumentSize);
    const QByteArray arrived = reply->readAll();
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity") {
        answer_ += arrived.left(UpdateFeed::maxDocumentSize + 1 - answer_.size());
        return answer_.size() <= UpdateFeed::maxDocumentSize || cut(tooLarge);
    }
    if (!inflater_)
        inflater_ = std::make_unique<Inflater>(encoding);
    if (!inflater_->isValid())
        return cut(QStringLiteral("the update server's answer is packed as \"%1\", which is not known").arg(QString::fromLatin1(encoding)));
    switch (inflater_->feed(arrived, answer_, UpdateFeed::maxDocumentSize)) {
    case Inflater::Step::more:
    case Inflater::Step::ended:
        return true;
    case Inflater::Step::tooLarge:
        return cut(tooLarge + QStringLiteral(" once unpacked"));
    case Inflater::Step::damaged:
        break;
    }
    return cut(QStringLiteral("the update server's packed answer is damaged"));
}

void UpdateChecker::finish(const Outcome& outcome)
{
    if (outcome.kind == Outcome::Kind::failed)
        Logger::shared().warning(QStringLiteral("Update check failed: ") + outcome.error);
    else
        Logger::shared().info(QStringLiteral("Update check: newest version ") + outcome.feed.version
                              + (outcome.kind == Outcome::Kind::updateAvailable ? QStringLiteral(" is newer") : QStringLiteral(" is not newer")));
    const QList<Completion> waiting = std::exchange(waiting_, {});
    for (const Completion& done : waiting)
        if (done)
            done(outcome);
}
