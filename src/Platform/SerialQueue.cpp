/*
 * Runs tasks one at a time, in the order they were queued, on a single worker thread. async()
 * appends under mutex_ and wakes run(); sync() and both drains wait on top of that. The destructor
 * lets the tasks already queued run before it joins.
 */
#include "Platform/SerialQueue.h"

#include <future>
#include <memory>

SerialQueue::SerialQueue(QString label)
    : label_(std::move(label))
{
    // Started in the body, once the members that run() uses have been constructed.
    worker_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue()
{
    {
        std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void SerialQueue::async(std::function<void()> task)
{
    {
        std::scoped_lock lock(mutex_);
        tasks_.push_back(std::move(task));
        ++queued_;
    }
    wake_.notify_one();
}

void SerialQueue::sync(const std::function<void()>& task)
{
    // Queued from the worker, the task would stand behind the one now running, which would be
    // waiting for it: a deadlock.
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        task();
        done.set_value();
    });
    finished.wait();
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == worker_.get_id();
}

void SerialQueue::drain()
{
    sync([] {});
}

bool SerialQueue::drain(std::chrono::milliseconds timeout)
{
    if (isCurrent())
        return true;
    std::unique_lock lock(mutex_);
    // Tasks finish in queue order, so a count is enough: with 7 queued and 5 finished, this waits
    // for two more, and tasks added later do not prolong it.
    const std::uint64_t before = queued_;
    return finishedOne_.wait_for(lock, timeout, [&] { return finished_ >= before; });
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;  // stopping, and everything queued has run
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs without the lock, so a task can itself call async().
        task();
        task = nullptr;  // what it holds goes before it counts as finished
        {
            std::scoped_lock lock(mutex_);
            ++finished_;
        }
        finishedOne_.notify_all();
    }
}
