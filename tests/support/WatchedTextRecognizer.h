#pragma once

#include "Platform/TesseractTextRecognizer.h"
#include "Platform/TextRecognition/ReadingParameters.h"

#include <mutex>

// The Tesseract recognizer with what the program never asks of it in view:
// the two readings of its last recognition (the plain one, the floor every
// recognition keeps, and the clean-up's lines read surely), how many
// engines it holds, how often it renewed them and let them go, a shorter
// quiet before its engines go, and free processors that a test sets.
class WatchedTextRecognizer : public TesseractTextRecognizer {
public:
    using TesseractTextRecognizer::TesseractTextRecognizer;
    using TesseractTextRecognizer::engineLimit;
    using TesseractTextRecognizer::loadedEngines;
    using TesseractTextRecognizer::releases;
    using TesseractTextRecognizer::renewals;
    using TesseractTextRecognizer::setFreeProcessors;
    using TesseractTextRecognizer::setReleaseQuiet;

    // The two readings of the last recognition: the plain reading's lines,
    // and those the clean-up's reading read surely (see
    // ReadingParameters::sureLineConfidence), each with its words.
    struct Readings {
        QList<PlainLine> plain;
        QList<PlainLine> cleanedSurely;
    };
    Readings lastReadings() const
    {
        std::scoped_lock lock(mutex_);
        return last_;
    }

    // None where the last recognition read nothing (a failure).
    TextRecognitionResult recognize(const QImage& image) override
    {
        {
            std::scoped_lock lock(mutex_);
            last_ = {};
        }
        return TesseractTextRecognizer::recognize(image);
    }

protected:
    void weighing(const QList<PlainLine>& plain, const QList<ReadingMerge::ReadLine>& cleaned) override
    {
        std::scoped_lock lock(mutex_);
        last_ = {plain, {}};
        for (const ReadingMerge::ReadLine& line : cleaned)
            if (line.line.confidence >= ReadingParameters::sureLineConfidence)
                last_.cleanedSurely.append({line.line, {}, line.words});
    }

private:
    mutable std::mutex mutex_;
    Readings last_;
};
