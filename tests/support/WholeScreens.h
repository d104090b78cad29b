#pragma once

#include <QImage>
#include <QStringList>

// Whole 1920x1080 screens as users have them, drawn the same every time, for
// weighing a reader's words and cost against the tesseract program's on the
// same pixels.
namespace WholeScreens {

struct Screen {
    QImage image;
    QStringList drawn;  // every line of text on it
};

// A title and two columns of paragraphs at the size of ordinary interface
// text (`pixelSize`), dark on light or, `dark`, light on dark as a dark
// theme; in English or, `accented`, in languages with accents.
Screen textPage(int pixelSize, bool dark = false, bool accented = false);

// A dark terminal filled with a long `ls -l` listing in 15 px monospace.
Screen terminalListing();

// A dark code editor: a file tree beside tabs, numbered lines of code in
// several colours and a status bar.
Screen codeEditor();

// A news page: a coloured header with its sections, headlines and
// paragraphs in a main column, and a grey sidebar of the most read stories.
Screen newsPage();

}  // namespace WholeScreens
