#pragma once

#include "Cache/CacheDisk.h"

#include <QString>
#include <QThread>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

// The cache's disk as a test scripts it: each operation does the real work
// unless the test says otherwise, and then fails, waits at a gate, or goes
// slowly. A capture's write starts by making the cache folder, then writes
// its image and its record beside their places and moves them in; the image
// is compressed afterwards. Every setting may change from the test's thread
// while the cache's queues run; each operation reads it as it comes.
class ScriptedCacheDisk : public CacheDisk {
public:
    // Where a write fails: its image (stored or compressed), its record, or
    // the move of its record into place.
    enum class Fault { none, imageWrite, recordWrite, recordMove };
    static QString faultReason() { return QStringLiteral("The test's disk refused the write."); }

    void setWriteFault(Fault fault) { set(fault_, fault); }
    // Called as each capture's write starts: a disk that hangs or stalls.
    // Empty: none.
    void setWriteGate(std::function<void()> gate) { set(writeGate_, std::move(gate)); }
    // The next capture's write that has not started yet waits at its start
    // until `until` is ready; holds made one after the other hold one write
    // each.
    void holdNextWrite(std::shared_future<void> until)
    {
        std::scoped_lock lock(mutex_);
        holds_.push_back(std::move(until));
    }
    // Called before each record is written, once its image is: where a
    // process that dies after the image stops.
    void setRecordGate(std::function<void()> gate) { set(recordGate_, std::move(gate)); }
    // Called before each image is compressed: where a process that dies
    // while compressing stops.
    void setCompactionGate(std::function<void()> gate) { set(compactionGate_, std::move(gate)); }
    // Compressing `image` fails where `refuse` says so. Empty: none fails.
    void setCompressionFault(std::function<bool(const QImage& image)> refuse) { set(compressionFault_, std::move(refuse)); }
    // Called after each image is read, before the cache keeps it.
    void setReadGate(std::function<void()> gate) { set(readGate_, std::move(gate)); }
    // Deleting the file at a path fails where `refuse` says so (a read-only
    // or busy file system). Empty: none fails.
    void setRemoveFault(std::function<bool(const QString& path)> refuse) { set(removeFault_, std::move(refuse)); }
    // Each part of a file the cache hands over takes `write` first, and each
    // part that compressing makes takes `compress`: a slow disk, a slow
    // processor, that still move. Zero: no pause.
    void setPace(std::chrono::milliseconds write, std::chrono::milliseconds compress)
    {
        set(writePace_, write);
        set(compressPace_, compress);
    }

    bool makeFolder(const QString& path) override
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
        return CacheDisk::makeFolder(path);
    }
    Result<QString> writeBeside(const QString& target, const Produce& produce, const QString& produceFailure,
                                SafeFile::Sync sync) override
    {
        const bool record = target.endsWith(QStringLiteral(".json"));
        if (record)
            call(recordGate_);
        const Fault fault = get(fault_);
        if ((record && fault == Fault::recordWrite) || (!record && fault == Fault::imageWrite))
            return Result<QString>::failure(faultReason());
        const std::chrono::milliseconds pause = get(writePace_);
        if (pause.count() <= 0)
            return CacheDisk::writeBeside(target, produce, produceFailure, sync);
        return CacheDisk::writeBeside(
            target,
            [&produce, pause](const SafeFile::Writer& write) {
                return produce([&write, pause](const char* data, qsizetype size) {
                    QThread::msleep(quint64(pause.count()));
                    return write(data, size);
                });
            },
            produceFailure, sync);
    }
    bool moveIntoPlace(const QString& file, const QString& target) override
    {
        if (target.endsWith(QStringLiteral(".json")) && get(fault_) == Fault::recordMove)
            return false;
        return CacheDisk::moveIntoPlace(file, target);
    }
    bool remove(const QString& path) override
    {
        const std::function<bool(const QString&)> refuse = get(removeFault_);
        if (refuse && refuse(path))
            return false;
        return CacheDisk::remove(path);
    }
    bool compress(const QImage& image, QIODevice& out) override
    {
        call(compactionGate_);
        const std::function<bool(const QImage&)> refuse = get(compressionFault_);
        if (refuse && refuse(image))
            return false;
        const std::chrono::milliseconds pause = get(compressPace_);
        if (pause.count() <= 0)
            return CacheDisk::compress(image, out);
        PacedDevice paced(out, pause);
        paced.open(QIODevice::WriteOnly);
        return CacheDisk::compress(image, paced);
    }
    Result<QImage> read(const QString& path) override
    {
        Result<QImage> image = CacheDisk::read(path);
        call(readGate_);
        return image;
    }

private:
    // Hands what it is given on to `out`, each part after a pause.
    class PacedDevice : public QIODevice {
    public:
        PacedDevice(QIODevice& out, std::chrono::milliseconds pause) : out_(out), pause_(pause) {}

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 size) override
        {
            QThread::msleep(quint64(pause_.count()));
            return out_.write(data, size);
        }

    private:
        QIODevice& out_;
        const std::chrono::milliseconds pause_;
    };

    template <typename T>
    void set(T& field, T value)
    {
        std::scoped_lock lock(mutex_);
        field = std::move(value);
    }
    template <typename T>
    T get(const T& field)
    {
        std::scoped_lock lock(mutex_);
        return field;
    }
    // Outside the lock: a gate may wait for as long as the test likes.
    void call(const std::function<void()>& field)
    {
        const std::function<void()> gate = get(field);
        if (gate)
            gate();
    }

    std::mutex mutex_;
    std::deque<std::shared_future<void>> holds_;
    std::function<void()> writeGate_;
    std::function<void()> recordGate_;
    std::function<void()> compactionGate_;
    std::function<bool(const QImage&)> compressionFault_;
    std::function<void()> readGate_;
    std::function<bool(const QString&)> removeFault_;
    Fault fault_ = Fault::none;
    std::chrono::milliseconds writePace_{0};
    std::chrono::milliseconds compressPace_{0};
};
