#pragma once

#include "Platform/TextRecognizer.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>

// Test double: answers every recognition with a scripted result. With
// holdResults() the worker waits until release(), so a test can act while a
// recognition is still running. Counts the calls to load ahead.
class FakeTextRecognizer : public TextRecognizer {
public:
    explicit FakeTextRecognizer(TextRecognitionResult result = {}) : result_(std::move(result)) {}
    // A recognition started with recognizeAsync() runs on the global pool
    // and calls into this object: a test that ends while one is in flight
    // must not free it under that thread.
    ~FakeTextRecognizer() override
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
    }

    void setResult(TextRecognitionResult result)
    {
        std::scoped_lock lock(mutex_);
        result_ = std::move(result);
    }
    void holdResults()
    {
        std::scoped_lock lock(mutex_);
        held_ = true;
    }
    void release()
    {
        {
            std::scoped_lock lock(mutex_);
            held_ = false;
        }
        wake_.notify_all();
    }
    int calls() const { return calls_; }
    int loadsAhead() const { return loadsAhead_; }
    void loadAhead() override { ++loadsAhead_; }
    QImage lastImage() const
    {
        std::scoped_lock lock(mutex_);
        return lastImage_;
    }

    TextRecognitionResult recognize(const QImage& image) override
    {
        std::unique_lock lock(mutex_);
        ++calls_;
        lastImage_ = image;
        wake_.wait(lock, [this] { return !held_; });
        return result_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    TextRecognitionResult result_;
    QImage lastImage_;
    bool held_ = false;
    std::atomic<int> calls_ = 0;
    std::atomic<int> loadsAhead_ = 0;
};
