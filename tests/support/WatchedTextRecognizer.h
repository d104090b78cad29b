#pragma once

#include "Platform/TesseractTextRecognizer.h"

// The Tesseract recognizer with what the program never asks of it in view:
// its plain reading alone (the floor every recognition keeps), how many
// engines it holds and how often it renewed them, and a shorter quiet
// before its engines go.
class WatchedTextRecognizer : public TesseractTextRecognizer {
public:
    using TesseractTextRecognizer::TesseractTextRecognizer;
    using TesseractTextRecognizer::loadedEngines;
    using TesseractTextRecognizer::readPlainly;
    using TesseractTextRecognizer::renewals;
    using TesseractTextRecognizer::setReleaseQuiet;
};
