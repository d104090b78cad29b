#pragma once

#include <QPointer>

#include <functional>
#include <vector>

class QObject;

// Whether a compositing manager runs on the display. Without one, windows with
// an alpha channel show black where they should be clear, so transparent
// corners must be cut out with a shape instead.
class CompositorDetector {
public:
    virtual ~CompositorDetector();
    virtual bool isCompositing() const = 0;

    // Calls `changed` on the GUI thread whenever a compositor may have
    // started or stopped, for as long as `context` lives. The detector hears
    // of it from the display; nothing polls, so an idle program stays asleep.
    void watch(QObject* context, std::function<void()> changed);

    // The detector for the display the application runs on (X11 when the
    // platform is xcb, else one that answers false).
    static CompositorDetector& shared();

protected:
    // Tells every watcher that the answer of isCompositing() may have changed.
    void notifyChanged();
    // Called once, when the first watcher arrives: the detector begins
    // listening to the display.
    virtual void startWatching() {}

private:
    struct Watcher {
        QPointer<QObject> context;
        std::function<void()> changed;
    };
    std::vector<Watcher> watchers_;
    bool watching_ = false;
};
