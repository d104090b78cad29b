/*
 * Builds accented pages, as many of each kind as the shared tuning reading sets, and hands them to
 * it.
 */
#include "TuningPageReading.h"

TEST(TesseractTextRecognizerTuningPages, ReadsEveryAccentedPageAtLeastAsWellAsTheTesseractProgram)
{
    TuningPageReading::readEveryTuningPage(QStringLiteral("accented"),
                                           TextPages::accented(TuningPageReading::tuningPagesOfEachKind));
}
