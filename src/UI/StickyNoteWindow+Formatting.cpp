/*
 * Changes bold, italic, underline, strikethrough and size in a note, and answers whether a style
 * is on. With a selection, a toggle reads the formats in it, settles on one new value and merges
 * that over the whole selection; without one, it changes the format the next typed characters
 * take. Each merged format holds a single property, so the other styles of the text survive. Size
 * is the exception in reach: it goes to the whole document, whatever is selected.
 */
#include "UI/StickyNoteWindow.h"

#include "Core/Logger.h"
#include "Core/SwiftText.h"
#include "UI/StickyNoteTextEdit.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString truth(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Demi-bold (600) counts as bold and medium (500) does not. A run with no weight of its own reads
// as normal.
bool isBold(const QTextCharFormat& format)
{
    return format.fontWeight() > QFont::Medium;
}

// A run carries a family only if one was set on it; otherwise it is drawn in the document's
// default font, so that name is the answer.
QString familyOf(const QTextCharFormat& format, const QTextDocument& document)
{
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? document.defaultFont().family() : families.first();
}

// Italic by the face's trait, or by a name that says so: some families ship
// their slanted faces as separate "Oblique" families.
bool isItalic(const QTextCharFormat& format, const QTextDocument& document)
{
    if (format.fontItalic())
        return true;
    const QString name = familyOf(format, document).toLower();
    return name.contains(QLatin1String("italic")) || name.contains(QLatin1String("oblique"));
}

// The format of each run inside the selection, exactly over that run.
template <typename Visit>
void forEachRun(const QTextCursor& selection, Visit visit)
{
    // The visitor should only read. Changing formats during the walk could split or join the
    // fragments under the iterator, which is why the callers gather an answer first and merge
    // afterwards.
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    const QTextDocument* document = selection.document();
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the selection. With 3 to 8 selected, a fragment over 0 to 5 is
            // visited as 3 to 5 and the next one, over 5 to 15, as 5 to 8. Fragments wholly
            // outside give from >= to and are skipped.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                visit(fragment.charFormat(), from, to);
        }
    }
}

QTextCharFormat formatOfFirstSelected(const QTextCursor& selection)
{
    QTextCursor first(selection.document());
    // QTextCursor::charFormat() describes the character before the position, so to read the
    // character at 4 the cursor must stand at 5. The selection must not be empty, or this would
    // read a character outside it.
    first.setPosition(selection.selectionStart() + 1);
    return first.charFormat();
}

}  // namespace

void StickyNoteWindow::toggleBold()
{
    Logger::shared().debug(QStringLiteral("[StickyNote] toggleBold called"));
    QTextCursor cursor = textView_->textCursor();
    if (cursor.hasSelection()) {
        // One run that is not bold is enough to make this false, so a mix of bold and plain text
        // turns all bold first, and only a second toggle makes it normal. With no text run in the
        // selection, such as a lone paragraph break, it stays true.
        bool allBold = true;
        forEachRun(cursor, [&](const QTextCharFormat& format, int, int) { allBold = allBold && isBold(format); });
        QTextCharFormat change;
        change.setFontWeight(allBold ? QFont::Normal : QFont::Bold);
        // The edit block makes the change a single undo step, however many runs it touches.
        cursor.beginEditBlock();
        cursor.mergeCharFormat(change);
        cursor.endEditBlock();
        Logger::shared().debug(QStringLiteral("[StickyNote] Bold toggled on selection. Was all bold: ") + truth(allBold));
        return;
    }
    // With nothing selected there is no text to change; the new weight is kept in the editor's
    // current format for what is typed next.
    const bool wasBold = isBold(textView_->currentCharFormat());
    QTextCharFormat change;
    change.setFontWeight(wasBold ? QFont::Normal : QFont::Bold);
    textView_->mergeCurrentCharFormat(change);
    Logger::shared().debug(QStringLiteral("[StickyNote] Bold toggled in typing attributes. Now bold: ") + truth(!wasBold));
}

void StickyNoteWindow::toggleItalic()
{
    Logger::shared().debug(QStringLiteral("[StickyNote] toggleItalic called"));
    QTextCursor cursor = textView_->textCursor();
    const QTextDocument& document = *textView_->document();
    if (cursor.hasSelection()) {
        // Decided by the first selected character, unlike bold.
        const QTextCharFormat first = formatOfFirstSelected(cursor);
        const bool wasItalic = isItalic(first, document);
        Logger::shared().debug(QStringLiteral("[StickyNote] Selection font: ") + familyOf(first, document) +
                               QStringLiteral(", allItalic: ") + truth(wasItalic));
        QTextCharFormat change;
        change.setFontItalic(!wasItalic);
        cursor.beginEditBlock();
        cursor.mergeCharFormat(change);
        cursor.endEditBlock();
        Logger::shared().debug(QStringLiteral("[StickyNote] Italic toggled on selection. Was italic: ") + truth(wasItalic));
        return;
    }
    const QTextCharFormat typing = textView_->currentCharFormat();
    // isItalic() also goes by the family name, so text in a family called "Oblique" counts as
    // italic even with the italic property off.
    const bool wasItalic = isItalic(typing, document);
    Logger::shared().debug(QStringLiteral("[StickyNote] Current font: ") + familyOf(typing, document) + QStringLiteral(", isItalic: ") +
                           truth(wasItalic));
    QTextCharFormat change;
    change.setFontItalic(!wasItalic);
    textView_->mergeCurrentCharFormat(change);
    Logger::shared().debug(QStringLiteral("[StickyNote] New font after toggle: ") + familyOf(textView_->currentCharFormat(), document));
}

namespace {

// Underline and strikethrough: removed as soon as any part of the selection
// has them, the opposite rule to bold.
void toggleAttribute(QTextEdit& view, bool (QTextCharFormat::*has)() const, void (QTextCharFormat::*set)(bool))
{
    QTextCursor cursor = view.textCursor();
    if (cursor.hasSelection()) {
        // One run with the attribute is enough. Underlined text next to plain text loses its
        // underline at the first toggle, and the second underlines all of it.
        bool hasIt = false;
        forEachRun(cursor, [&](const QTextCharFormat& format, int, int) { hasIt = hasIt || (format.*has)(); });
        QTextCharFormat change;
        (change.*set)(!hasIt);
        cursor.beginEditBlock();
        cursor.mergeCharFormat(change);
        cursor.endEditBlock();
        return;
    }
    QTextCharFormat change;
    (change.*set)(!(view.currentCharFormat().*has)());
    view.mergeCurrentCharFormat(change);
}

}  // namespace

void StickyNoteWindow::toggleUnderline()
{
    Logger::shared().debug(QStringLiteral("[StickyNote] toggleUnderline called"));
    toggleAttribute(*textView_, &QTextCharFormat::fontUnderline, &QTextCharFormat::setFontUnderline);
}

void StickyNoteWindow::toggleStrikethrough()
{
    Logger::shared().debug(QStringLiteral("[StickyNote] toggleStrikethrough called"));
    toggleAttribute(*textView_, &QTextCharFormat::fontStrikeOut, &QTextCharFormat::setFontStrikeOut);
}

void StickyNoteWindow::setFontSize(const QVariant& representedObject)
{
    // The exact type is required: value<FontSize>() on some other type could convert it or return
    // a default, and a wrong size would be applied without notice.
    if (representedObject.metaType() != QMetaType::fromType<FontSize>()) {
        Logger::shared().error(QStringLiteral("[StickyNote] setFontSize: No size in representedObject"));
        return;
    }
    const FontSize size = representedObject.value<FontSize>();
    Logger::shared().debug(QStringLiteral("[StickyNote] setFontSize called with: ") + FontSizes::displayName(size) + QStringLiteral(" (") +
                           SwiftText::number(FontSizes::points(size)) + QStringLiteral("pt)"));
    fontSize_ = size;
    applyFontSize(FontSizes::points(size));
    updateContextMenuCheckmarks();
}

// The size is the whole note's; each run keeps its face, so bold stays bold.
void StickyNoteWindow::applyFontSize(double points)
{
    QTextCharFormat change;
    // The number is used as a pixel size, so it does not depend on the screen's DPI. The property
    // holds an int, so a fraction is cut off: 13.5 becomes 13.
    change.setProperty(QTextFormat::FontPixelSize, int(points));
    // Sets the size for typing too. In an empty note this is the only step that has an effect, as
    // there is no text to merge over.
    textView_->mergeCurrentCharFormat(change);
    QTextDocument* document = textView_->document();
    if (!document->isEmpty()) {
        // A cursor of its own, so that selecting the whole document leaves the user's selection
        // and caret alone.
        QTextCursor all(document);
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.mergeCharFormat(change);
        all.endEditBlock();
    }
    Logger::shared().debug(QStringLiteral("[StickyNote] Font size applied: ") + SwiftText::number(points) + QStringLiteral("pt"));
}

// A selection is judged by its first character, as in toggleItalic(). toggleBold() looks at every
// run instead, so for bold text followed by plain text this answers true while the toggle makes it
// all bold. A trait other than bold is taken as italic.
bool StickyNoteWindow::checkFormatTrait(Tag trait) const
{
    const QTextCursor cursor = textView_->textCursor();
    const bool fromSelection = cursor.hasSelection();
    const QTextCharFormat format = fromSelection ? formatOfFirstSelected(cursor) : textView_->currentCharFormat();
    const bool answer = trait == bold ? isBold(format) : isItalic(format, *textView_->document());
    Logger::shared().debug(QStringLiteral("[StickyNote] checkFormatTrait(") + (trait == bold ? QStringLiteral("bold") : QStringLiteral("italic")) +
                           (fromSelection ? QStringLiteral(") from selection: ") : QStringLiteral(") from typing attrs: ")) +
                           truth(answer) + QStringLiteral(", font: ") + familyOf(format, *textView_->document()));
    return answer;
}

// Also judged by the first selected character, while toggleAttribute() looks for the attribute
// anywhere: for plain text followed by underlined text this answers false, yet the toggle removes
// the underline. An attribute other than underline is taken as strikethrough.
bool StickyNoteWindow::checkFormatAttribute(Tag attribute) const
{
    const QTextCursor cursor = textView_->textCursor();
    const bool fromSelection = cursor.hasSelection();
    const QTextCharFormat format = fromSelection ? formatOfFirstSelected(cursor) : textView_->currentCharFormat();
    const bool answer = attribute == underline ? format.fontUnderline() : format.fontStrikeOut();
    Logger::shared().debug(QStringLiteral("[StickyNote] checkFormatAttribute(") +
                           (attribute == underline ? QStringLiteral("underline") : QStringLiteral("strikethrough")) +
                           (fromSelection ? QStringLiteral(") from selection: ") : QStringLiteral(") from typing attrs: ")) +
                           truth(answer));
    return answer;
}
