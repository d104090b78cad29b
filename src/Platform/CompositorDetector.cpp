/*
 * Keeps the callbacks to run when compositing may have changed and calls them in the order they
 * were added. Entries whose context has died are dropped at the next registration or notification.
 */
#include "Platform/CompositorDetector.h"

#include "Platform/PlatformServices.h"

#include <QObject>

#include <utility>

CompositorDetector::~CompositorDetector() = default;

CompositorDetector& CompositorDetector::shared()
{
    return PlatformServices::shared().compositorDetector();
}

void CompositorDetector::watch(QObject* context, std::function<void()> changed)
{
    if (!context || !changed)
        return;
    std::erase_if(watchers_, [](const Watcher& w) { return w.context.isNull(); });
    watchers_.push_back({QPointer<QObject>(context), std::move(changed)});
    // The flag is set before the call, so startWatching() runs only once, even if it registers a
    // watcher itself.
    if (!std::exchange(watching_, true))
        startWatching();
}

void CompositorDetector::notifyChanged()
{
    // A watcher may close windows or add watchers of its own: go over a copy.
    std::erase_if(watchers_, [](const Watcher& w) { return w.context.isNull(); });
    const std::vector<Watcher> current = watchers_;
    for (const Watcher& watcher : current)
        if (watcher.context)
            watcher.changed();
}
