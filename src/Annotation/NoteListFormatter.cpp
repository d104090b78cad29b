/*
 * Rewrites the list prefixes of a whole note in one pass, stripping the old prefix of each line
 * before inserting the new one, and works out where the caret belongs afterwards.
 */
#include "Annotation/NoteListFormatter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

QTextBlockFormat NoteListFormatter::paragraphFormat()
{
    QTextBlockFormat format;
    format.setLeftMargin(20);
    // Cancels the left margin for the first line only, so the prefix starts at 0 and wrapped lines
    // at 20.
    format.setTextIndent(-20);
    format.setTabPositions({QTextOption::Tab(20, QTextOption::LeftTab)});
    return format;
}

int NoteListFormatter::apply(QTextDocument& document, ListStyle style, int position)
{
    std::optional<int> newPosition;
    int oldStart = 0;  // start of the current line in the old text
    int newStart = 0;  // and in the new text
    int number = 1;

    QTextCursor edit(&document);
    // Groups the changes to all lines into one undo step.
    edit.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next(), ++number) {
        const QString line = block.text();
        const int oldLength = int(line.size());
        const int stripped = ListStyles::existingPrefixLength(line);
        const QString prefix = ListStyles::prefix(style, number);

        if (!newPosition && oldStart + oldLength >= position) {
            // With "1. Milk" and "2. Eggs" turned to bullets, position 11 lies on the second line:
            // offset 3 less 3 stripped is 0, and 7 + 2 + 0 gives 9, still before "Eggs". A caret
            // inside the old prefix moves to just after the new one.
            const int offset = position - oldStart;
            newPosition = newStart + int(prefix.size()) + std::max(0, offset - stripped);
        }

        QTextCursor line_(block);
        if (stripped > 0) {
            line_.setPosition(block.position() + stripped, QTextCursor::KeepAnchor);
            line_.removeSelectedText();
        }
        if (!prefix.isEmpty()) {
            QTextCharFormat format = line_.charFormat();
            format.setFontUnderline(false);
            format.setFontStrikeOut(false);
            line_.insertText(prefix, format);
        }
        // The extra 1 counts the paragraph separator.
        oldStart += oldLength + 1;
        newStart += oldLength - stripped + int(prefix.size()) + 1;
    }
    edit.endEditBlock();

    const int end = document.characterCount() - 1;
    return std::clamp(newPosition.value_or(position), 0, std::max(0, end));
}

std::optional<QString> NoteListFormatter::continuation(const QTextDocument& document, ListStyle style, int position)
{
    if (style == ListStyle::none)
        return std::nullopt;
    const int line = document.findBlock(position).blockNumber() + 1;
    return ListStyles::prefix(style, line + 1);
}
