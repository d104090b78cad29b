#pragma once

#include "Platform/ScreenGrabber.h"

#include <QColor>
#include <QHash>
#include <QList>

#include <atomic>
#include <mutex>

// The test double of ScreenGrabber: hands out the images a test gave it, per
// display, and counts the grabs. A display without an image fails to grab.
// While it lives it is the shared grabber; it puts the previous one back when
// it is destroyed.
class FakeScreenGrabber : public ScreenGrabber {
public:
    FakeScreenGrabber();
    ~FakeScreenGrabber() override;

    FakeScreenGrabber(const FakeScreenGrabber&) = delete;
    FakeScreenGrabber& operator=(const FakeScreenGrabber&) = delete;

    void setImage(DisplayID displayID, const QImage& image);
    void removeImage(DisplayID displayID);

    int grabCount() const { return grabs_; }
    int grabCount(DisplayID displayID) const;

    Job prepareGrab(DisplayID displayID) override;

    // Every veiled put asked for, in order; each succeeds.
    struct VeiledPut {
        qint64 imageKey = 0;
        QWindow* window = nullptr;
        QColor veil;
    };
    bool putVeiledOnWindow(const QImage& image, QWindow* window, const QColor& veil) override;
    const QList<VeiledPut>& veiledPuts() const { return veiledPuts_; }

private:
    QList<VeiledPut> veiledPuts_;
    ScreenGrabber* previous_ = nullptr;
    mutable std::mutex mutex_;
    QHash<DisplayID, QImage> images_;
    QHash<DisplayID, int> grabsPerDisplay_;
    std::atomic<int> grabs_{0};
};
