#pragma once

#include "Platform/TesseractTextRecognizer.h"

// The Tesseract recognizer with what the program never asks of it in view:
// its plain reading alone (the floor every recognition keeps), how many
// engines it holds, how often it renewed them and let them go, a shorter
// quiet before its engines go, and free processors that a test sets.
class WatchedTextRecognizer : public TesseractTextRecognizer {
public:
    using TesseractTextRecognizer::TesseractTextRecognizer;
    using TesseractTextRecognizer::engineLimit;
    using TesseractTextRecognizer::loadedEngines;
    using TesseractTextRecognizer::readPlainly;
    using TesseractTextRecognizer::releases;
    using TesseractTextRecognizer::renewals;
    using TesseractTextRecognizer::setFreeProcessors;
    using TesseractTextRecognizer::setReleaseQuiet;
};
