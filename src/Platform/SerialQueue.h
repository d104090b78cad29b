#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A serial work queue: one worker thread runs submitted tasks one at a time,
// in the order they were submitted. The counterpart of a serial dispatch queue.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();  // runs what is queued, then stops the worker

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }

    // Queues `task` and returns at once.
    void async(std::function<void()> task);
    // Runs `task` on the queue and waits for it. Called on the queue itself it
    // runs inline, so synchronous work never deadlocks against its own queue.
    void sync(const std::function<void()>& task);
    // True on the queue's worker thread.
    bool isCurrent() const;
    // Waits until every task queued before this call has finished.
    void drain();
    // The same, but gives up after `timeout`; true when everything queued
    // before the call has finished. A queue with nothing left to run answers
    // true at once, whatever the timeout (zero asks whether it is idle).
    // Called on the queue itself it returns at once, since nothing queued
    // behind the caller can run while it waits.
    bool drain(std::chrono::milliseconds timeout);

private:
    void run();

    QString label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    // Tasks queued and tasks finished (and let go of) since the start.
    std::uint64_t queued_ = 0;
    std::uint64_t finished_ = 0;
    std::condition_variable finishedOne_;
    std::thread worker_;
};
