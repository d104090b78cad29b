#pragma once

#include <QtGlobal>

// Every figure the text recognizer's reading pipeline weighs with, in one
// place: what each stage reads (prepare, plain reading, clean-up, reading
// again, merge) and where it stops. Confidences are the engine's, 0..100;
// sizes are in pixels of the picture as it is read.
namespace ReadingParameters {

// -- Reading: the engine's view of a picture
// Screens are about 96 dots per inch; telling the engine so keeps it from
// guessing in the clean-up's readings of strips and lines, whose text sizes
// it would guess from too few letters.
inline constexpr int screenResolution = 96;
// The least resolution the engine believes. Told it, the engine reckons one
// from the size of the text it finds, as the tesseract program does for a
// file that names none: the engine's reading of the whole picture, the
// floor, is then the program's own.
inline constexpr int unknownResolution = 70;
// A block the clean-up's layout finds is cut into strips of this many
// lines, whatever the number of processors: where the cuts fall changes
// what the engine reads, and a user gets the same text on every machine.
inline constexpr int linesPerStrip = 8;
// White border around each strip: the engine reads text poorly that
// touches the edge of its picture.
inline constexpr int stripMargin = 8;
// Around a line read again: enough ground for the engine to see the
// letters' edges, little enough not to reach the next line or a panel's
// border; and the border of ground or white around its picture.
inline constexpr int linePad = 3;
inline constexpr int lineMargin = 8;
// Line height in pixels under which text on an even light page, which
// the plain reading alone reads otherwise, is read again enlarged.
inline constexpr int smallTextLineHeight = 12;
// The line height the engine reads best at: lower lines the clean-up
// reads are enlarged to it (a terminal's 11 pt lines, a grid of 11 px
// cells lost dots, dashes and letters at their own height). Further
// only costs time, since every line is scaled to the network's own
// height anyway.
inline constexpr int readableLineHeight = 18;

// A gap between two words of a line at least this many of its letters wide
// (on average) parts two columns, as no space in a sentence does: a
// terminal's columns are a few spaces apart, a panel's text from the page
// beside it many more.
inline constexpr double columnGapLetters = 4;

// A gap in the ink of a word the engine read at least this many times the
// word's height wide parts two words: a space in a sentence is a third of
// its letters' height, and letters of one word stand closer; single
// characters two spaces apart in a terminal stand one and a half heights
// apart and more.
inline constexpr double lettersApart = 0.8;

// A mark or a letter or two at a line's end with less than this share of
// its pixels of the shade of the ground the word beside it stands on is off
// that ground: grain or a pattern beside the line, read as letters.
inline constexpr double offGroundShare = 0.2;

// -- Clean-up: turning a screen's grounds into dark text on white
// An area whose pixels are mostly (four in five) within this of its
// middle shade has an even ground: a terminal, a dark panel.
inline constexpr int evenGroundSpread = 16;
// A mid-dark area is turned light so that its ground comes out white
// where most of its pixels (three in four) are within this of its middle
// shade: a flat panel or button, not a grain or a gradient.
inline constexpr int flatGroundSpread = 8;
// A rule painted out: a run of ink along a row or a column at least this
// long and at most this thick, far longer than a letter is high.
inline constexpr int ruleLength = 60;
inline constexpr int ruleThickness = 3;
// Square tiles (in pixels) over which the ground's variation is measured.
inline constexpr int texturedTile = 32;
// How far around a pixel its ground is taken from: wider than a letter.
inline constexpr int groundReach = 16;
// The least step from its ground at which a pixel counts as ink.
inline constexpr int minimumInkContrast = 24;

// -- Reading again what the clean-up's reading is unsure of
// Below this confidence (0..100) a line read from the cleaned picture is
// read again from the picture as it was.
inline constexpr double doubtfulLineConfidence = 80;
// The same for a line over a part of the picture the clean-up changed.
inline constexpr double doubtfulCleanedLineConfidence = 92;
// A line read with a mean confidence from this on is rarely misread;
// below it, it may be a line of another language that the first model
// read without its accents (the English model reads "Yarın sabah ...
// çıkacağız" as "Yarin sabah ... cikacagiz" at 92), and it is read again
// with the further models, each of which reads its own languages surer
// than this, and English about as surely as the English model.
inline constexpr double sureLineConfidence = 95;

// -- Merge: the plain reading with the clean-up's laid over it
// A reading stands for a line of another (takes its place, or makes
// reading it again needless) where it runs along at least this share of
// its length: what it leaves out is at most the line's ragged end. The one
// figure for every such choice (see LineGeometry::runsAlong).
inline constexpr double replacedLineCover = 0.8;
// From this confidence on (0..100) the engine rarely misreads a word:
// no other reading takes the place of a line that holds one unless it
// holds that word too.
inline constexpr double sureWordConfidence = 90;
// A line that only the picture as it was shows is kept from this
// confidence on: below it, it is mostly a textured ground's grain.
inline constexpr double newLineConfidence = 70;
// Below this confidence a plain line over which the cleaned-up reading,
// where there is one, found nothing is grain, and left out.
inline constexpr double grainConfidence = 30;

// -- Further models: accented scripts, for the words in doubt
// Below this confidence (0..100) a word may be an accented one the
// English model guessed at, and its line is read again with the next
// model when `mayBeMisreadAccents` says so too. English words read right
// mostly score above it; accented words the English model guesses at
// score below.
inline constexpr double doubtfulWordConfidence = 88;
// How much less sure on average than the best reading so far a model
// past the second (Vietnamese) may read a line and still have its
// reading kept, where its words are in its word list (see
// laterModelWordsInList).
inline constexpr double laterModelSlack = 1;
// A line whose words, as the first model read them, are this share or
// more not in its word list is likely of another language however surely
// it was read (the English model reads Romanian without its accents at 92,
// the Latin-script model with them at 85).
inline constexpr double otherLanguageShare = 0.4;
// Where the first model and the Latin-script model read a line as as
// many words, the Latin-script model's word takes the place of one the
// first model read that is no word of its own (see mayBeMisreadAccents),
// unless it reads it this much less surely: the English model reads
// "Bücher" as "Bucher" and "großen" as "groBen" as surely as the
// Latin-script model reads them right, and misreads the English words
// around them no more than it does.
inline constexpr double otherWordSlack = 15;
// On a line of another language (see withOtherWords()), the
// Latin-script model's word takes the place of the first model's where
// it is the same word with its accents, read at least this surely: the
// English model has no letters for most accents and reads the word
// without them, or with the nearest it has, as surely as ever ("si" for
// "și", "Dékujeme" for "Děkujeme").
inline constexpr double accentedWordLeastConfidence = 30;
// On a line of another language, the Latin-script model's word takes the
// place of the first model's, whatever either reads, where it is this
// much surer: the English model's word list is no reason to trust it
// there ("Bra" at 46 for "Brna" at 92).
inline constexpr double otherWordLead = 10;
// A line lower than this (in pixels, as it is read) is read by the
// further models at twice its size: their accents are a pixel or two
// high at small sizes.
inline constexpr int smallAccentedLine = 28;
// How many of the letter words of the Vietnamese model's reading of a
// line must be in its word list for the reading to be taken: it reads
// the words of other languages as words of its own, with its accents,
// at times as surely as the other models read them.
inline constexpr double laterModelWordsInList = 0.7;

}  // namespace ReadingParameters
