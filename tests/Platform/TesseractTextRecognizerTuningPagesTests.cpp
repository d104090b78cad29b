/*
 * Checks every varied tuning page against the tesseract program's stored reading of the same page.
 */
#include "TuningPageReading.h"

TEST(TesseractTextRecognizerTuningPages, ReadsEveryVariedPageAtLeastAsWellAsTheTesseractProgram)
{
    TuningPageReading::readEveryTuningPage(QStringLiteral("varied"),
                                           TextPages::varied(TuningPageReading::tuningPagesOfEachKind));
}
