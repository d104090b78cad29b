#pragma once

#include "Cache/CacheDiskSteps.h"

#include <QString>

#include <deque>
#include <functional>
#include <future>
#include <mutex>

// The cache's disk as a test scripts it (CacheManager::useDiskSteps): writes
// held at their start, gates before each step, a write that fails at a
// chosen step, files that refuse to go. Every setting may change from the
// test's thread while the cache's queues run; each step reads it as it comes.
class ScriptedCacheDisk : public CacheDiskSteps {
public:
    // Called on the disk queue before each capture is written: a disk that
    // hangs or stalls. Empty: none.
    void setWriteGate(std::function<void()> gate) { set(writeGate_, std::move(gate)); }
    // Called on the compressing queue before each image is compressed.
    void setCompactionGate(std::function<void()> gate) { set(compactionGate_, std::move(gate)); }
    // Called on the read-ahead thread between decoding an image and keeping it.
    void setReadAheadGate(std::function<void()> gate) { set(readAheadGate_, std::move(gate)); }
    void setWriteFault(WriteFault fault) { set(fault_, fault); }
    // Deleting a file fails where `refuse` says so. Empty: none fails.
    void setRemoveFault(std::function<bool(const QString& path)> refuse) { set(refuse_, std::move(refuse)); }
    // The next write that has not started yet waits at its start until
    // `until` is ready; holds made one after the other hold one write each.
    void holdNextWrite(std::shared_future<void> until)
    {
        std::scoped_lock lock(mutex_);
        holds_.push_back(std::move(until));
    }

    void beforeWrite() override
    {
        std::shared_future<void> hold;
        {
            std::scoped_lock lock(mutex_);
            if (!holds_.empty()) {
                hold = holds_.front();
                holds_.pop_front();
            }
        }
        if (hold.valid())
            hold.wait();
        call(writeGate_);
    }
    void beforeCompaction() override { call(compactionGate_); }
    void beforeKeepingReadAhead() override { call(readAheadGate_); }
    WriteFault writeFault() override
    {
        std::scoped_lock lock(mutex_);
        return fault_;
    }
    bool refusesRemoval(const QString& path) override
    {
        std::function<bool(const QString&)> refuse;
        {
            std::scoped_lock lock(mutex_);
            refuse = refuse_;
        }
        return refuse && refuse(path);
    }

private:
    template <typename T>
    void set(T& field, T value)
    {
        std::scoped_lock lock(mutex_);
        field = std::move(value);
    }
    // Outside the lock: a gate may wait for as long as the test likes.
    void call(const std::function<void()>& field)
    {
        std::function<void()> gate;
        {
            std::scoped_lock lock(mutex_);
            gate = field;
        }
        if (gate)
            gate();
    }

    std::mutex mutex_;
    std::deque<std::shared_future<void>> holds_;
    std::function<void()> writeGate_;
    std::function<void()> compactionGate_;
    std::function<void()> readAheadGate_;
    WriteFault fault_ = WriteFault::none;
    std::function<bool(const QString&)> refuse_;
};
