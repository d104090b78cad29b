/*
 * Turns RTF bytes into paragraphs of formatted runs and puts those into a QTextDocument. Parser
 * walks the bytes once: step() takes one brace, escape or text byte, controlWord() and
 * controlSymbol() take escapes apart, and applyWord() changes the state of the current group.
 * Characters go through appendText(), which sends them to the font table, the colour table or the
 * current run, depending on the group's destination. A run's format is fixed when the run starts,
 * so the tables must come before the text that uses them. read() finishes parsing before fill()
 * touches the document.
 */
#include "Annotation/RtfReader.h"

#include <QColor>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// The character state a group carries and restores when it ends.
struct CharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 0;  // 0: no size given
    int color = 0;       // 0: automatic
    // -1 means no font chosen; fonts_ never holds a negative number, so the lookup in
    // currentFormat() finds nothing.
    int font = -1;
    int skipAfterUnicode = 1;  // \ucN
};

// Decides where appendText() puts a group's characters. A nested group inherits it, so whatever
// sits inside a skipped group is skipped too unless a table word changes the destination.
enum class Destination { text, fontTable, colorTable, skip };

struct Group {
    CharState chars;
    Destination destination = Destination::text;
};

class Parser {
public:
    explicit Parser(const QByteArray& data) : data_(data) {}

    Result<RtfReader::Paragraphs> run();

private:
    bool fail(const QString& reason)
    {
        error_ = reason;
        return false;
    }
    bool step();
    bool controlWord();
    bool controlSymbol(char symbol);
    void applyWord(const QByteArray& word, std::optional<qint64> parameter);
    bool skipUnicodeFallback();
    void appendText(QChar c);
    void flushRun();
    void endParagraph();
    QTextCharFormat currentFormat() const;

    // Only a reference: the caller's bytes must outlive the parser, which holds within the single
    // expression in parse().
    const QByteArray& data_;
    // Index of the next unread byte; step() has already moved it past the byte it is handling.
    qsizetype pos_ = 0;
    // The saved states of the enclosing groups. Its size is the nesting depth, and it becomes
    // empty again when the outermost group closes.
    QList<Group> stack_;
    Group group_;
    bool finished_ = false;
    QString error_;

    QHash<int, QString> fonts_;
    int fontEntry_ = -1;
    QString fontName_;
    // Position in this list is the number \cfN refers to, so an entry without a colour still has
    // to take its place as nullopt.
    QList<std::optional<QColor>> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorHasValue_ = false;

    // Belongs to the parser and not to a group: a closing brace does not restore it, and it
    // carries over to the next paragraph until \pard resets it.
    QTextBlockFormat paragraph_;
    RtfReader::Paragraphs paragraphs_;
    bool tooManyParagraphs_ = false;
    RtfReader::Run run_;
    // The state run_.format was built from; comparing it with the group's state tells whether the
    // next character can join the run.
    CharState runState_;
    bool runStarted_ = false;
};

Result<RtfReader::Paragraphs> Parser::run()
{
    if (data_.size() > RtfReader::maxInputBytes)
        return Result<RtfReader::Paragraphs>::failure(QStringLiteral("the text is too large"));
    if (!data_.startsWith("{\\rtf"))
        return Result<RtfReader::Paragraphs>::failure(QStringLiteral("not RTF"));
    // An open paragraph must exist from the start, because flushRun() and endParagraph() write to
    // paragraphs_.last().
    paragraphs_.append(RtfReader::Paragraph());
    // Stops at the brace that closes the outermost group; bytes after it are not read.
    while (!finished_ && pos_ < data_.size()) {
        if (!step())
            return Result<RtfReader::Paragraphs>::failure(error_);
        if (tooManyParagraphs_)
            return Result<RtfReader::Paragraphs>::failure(QStringLiteral("too many lines for a note"));
    }
    if (!finished_)
        return Result<RtfReader::Paragraphs>::failure(QStringLiteral("the text ends inside a group"));
    endParagraph();
    paragraphs_.removeLast();  // endParagraph always opens the next one
    if (paragraphs_.isEmpty())
        paragraphs_.append(RtfReader::Paragraph());
    return paragraphs_;
}

bool Parser::step()
{
    const char c = data_.at(pos_++);
    switch (c) {
    case '{':
        // The stack size is the number of groups already open, so 64 levels are accepted and the
        // 65th opening brace fails.
        if (stack_.size() >= RtfReader::maxGroupDepth)
            return fail(QStringLiteral("groups are nested too deeply"));
        // Saves a copy and leaves group_ as it is, which is how the new group inherits formatting
        // and destination.
        stack_.append(group_);
        return true;
    case '}':
        if (stack_.isEmpty())
            return fail(QStringLiteral("a group closes that never opened"));
        // Stores a font whose name was not ended by a semicolon. This has to happen before group_
        // is replaced below, while the destination still says font table.
        if (group_.destination == Destination::fontTable) {
            if (fontEntry_ >= 0 && !fontName_.trimmed().isEmpty())
                fonts_.insert(fontEntry_, fontName_.trimmed());
            fontName_.clear();
        }
        group_ = stack_.takeLast();
        if (stack_.isEmpty())
            finished_ = true;
        return true;
    case '\\':
        return controlWord();
    case '\r':
    case '\n':
    case '\0':
        return true;
    default:
        if (stack_.isEmpty())
            return fail(QStringLiteral("text outside the document's group"));
        if (uchar(c) < 0x20)
            return true;  // control bytes carry nothing in RTF
        appendText(QChar(uchar(c)));  // 8-bit text as Latin-1
        return true;
    }
}

bool Parser::controlWord()
{
    if (pos_ >= data_.size())
        return fail(QStringLiteral("the text ends in an escape"));
    const char first = data_.at(pos_);
    // The cast matters: the ctype functions are undefined for negative char values, which 8-bit
    // text gives where char is signed.
    if (!std::isalpha(uchar(first))) {
        ++pos_;
        return controlSymbol(first);
    }
    const qsizetype start = pos_;
    // The index of each letter is checked before moving on, so 33 letters pass and the 34th fails.
    while (pos_ < data_.size() && std::isalpha(uchar(data_.at(pos_))))
        if (pos_++ - start > 32)
            return fail(QStringLiteral("a control word is too long"));
    const QByteArray word = data_.mid(start, pos_ - start);
    std::optional<qint64> parameter;
    bool negative = false;
    if (pos_ < data_.size() && data_.at(pos_) == '-') {
        negative = true;
        ++pos_;
    }
    const qsizetype digits = pos_;
    // Ten digits at most, which always fit a qint64, so toLongLong() below cannot overflow.
    while (pos_ < data_.size() && std::isdigit(uchar(data_.at(pos_))))
        if (pos_++ - digits >= 10)
            return fail(QStringLiteral("a number is too long"));
    if (pos_ > digits)
        parameter = (negative ? -1 : 1) * data_.mid(digits, pos_ - digits).toLongLong();
    else if (negative)
        return fail(QStringLiteral("a minus sign without a number"));
    // Only one space is swallowed; a second one is text.
    if (pos_ < data_.size() && data_.at(pos_) == ' ')
        ++pos_;  // the delimiter belongs to the control word

    if (word == "bin") {
        // Binary data: skipped whole, and only when it is really there.
        const qint64 length = parameter.value_or(0);
        // Comparing with the bytes left, instead of adding length to pos_, keeps the sum from
        // overflowing. The jump is made in skipped groups as well, so a brace among the binary
        // bytes is never taken for structure.
        if (length < 0 || length > data_.size() - pos_)
            return fail(QStringLiteral("binary data reaches past the end"));
        pos_ += length;
        return true;
    }
    if (word == "u") {
        if (!parameter)
            return true;
        const qint64 value = *parameter;
        if (value < -32768 || value > 65535)
            return fail(QStringLiteral("a Unicode escape is out of range"));
        appendText(QChar(char16_t(value < 0 ? value + 65536 : value)));
        return skipUnicodeFallback();
    }
    applyWord(word, parameter);
    return true;
}

// After \uN come N fallback characters for readers without Unicode; each
// is one byte, one \'hh, or one control symbol.
bool Parser::skipUnicodeFallback()
{
    for (int i = 0; i < group_.chars.skipAfterUnicode && pos_ < data_.size(); ++i) {
        const char c = data_.at(pos_);
        // A brace ends the fallback early and stays unread, so step() still sees it and the groups
        // stay balanced.
        if (c == '{' || c == '}')
            break;
        if (c == '\\') {
            if (pos_ + 1 >= data_.size())
                return fail(QStringLiteral("the text ends in an escape"));
            if (data_.at(pos_ + 1) == '\'') {
                // Four bytes make up one fallback character here: backslash, apostrophe and two
                // digits.
                if (pos_ + 4 > data_.size())
                    return fail(QStringLiteral("the text ends in a hexadecimal escape"));
                pos_ += 4;
                continue;
            }
            break;  // a control word ends the fallback
        }
        ++pos_;
    }
    return true;
}

// The symbol itself has been consumed already; pos_ stands on the byte after it.
bool Parser::controlSymbol(char symbol)
{
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        appendText(QLatin1Char(symbol));
        return true;
    case '~':
        appendText(QChar(0x00A0));
        return true;
    case '_':
        appendText(QChar(0x2011));
        return true;
    case '-':
        return true;  // optional hyphen
    case '*':
        group_.destination = Destination::skip;  // unknown until proven otherwise
        return true;
    case '\'': {
        if (pos_ + 2 > data_.size())
            return fail(QStringLiteral("the text ends in a hexadecimal escape"));
        // Exactly two hexadecimal digits: a number parser would also take
        // a sign ("\'-e"), and a negative code is no character.
        const auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        if (!hexDigit(data_[pos_]) || !hexDigit(data_[pos_ + 1]))
            return fail(QStringLiteral("a hexadecimal escape is not hexadecimal"));
        // For example \'e9 gives 14 * 16 + 9 = 233, which is U+00E9.
        const int value = data_.mid(pos_, 2).toInt(nullptr, 16);
        pos_ += 2;
        appendText(QChar(char16_t(value)));
        return true;
    }
    case '\r':
    case '\n':
        endParagraph();  // "\" before a line end is a paragraph mark
        return true;
    default:
        return true;  // other symbols carry nothing a note needs
    }
}

void Parser::applyWord(const QByteArray& word, std::optional<qint64> parameter)
{
    // A bare \b switches on, as does \b1; only \b0 switches off.
    const bool on = !parameter || *parameter != 0;
    const int value = int(parameter.value_or(0));
    CharState& chars = group_.chars;

    static const QList<QByteArray> skippedDestinations = {
        "stylesheet", "info", "pict", "header", "footer", "headerl", "headerr", "footerl", "footerr", "footnote",
        "object", "listtable", "listoverridetable", "revtbl", "rsidtbl", "themedata", "colorschememapping",
        "latentstyles", "datastore", "xmlnstbl", "generator", "filetbl", "fldinst", "nonshppict", "shp"};
    // Destination words are looked at before the skip test below, so a font or colour table marked
    // with \* is still read.
    if (word == "fonttbl") {
        group_.destination = Destination::fontTable;
        return;
    }
    if (word == "colortbl") {
        group_.destination = Destination::colorTable;
        return;
    }
    if (skippedDestinations.contains(word)) {
        group_.destination = Destination::skip;
        return;
    }
    // Formatting inside a skipped group is dropped, and so are \par, \line and \tab.
    if (group_.destination == Destination::skip)
        return;
    if (group_.destination == Destination::fontTable) {
        if (word == "f") {
            if (fontEntry_ >= 0 && !fontName_.trimmed().isEmpty())
                fonts_.insert(fontEntry_, fontName_.trimmed());
            fontEntry_ = value;
            fontName_.clear();
        }
        return;
    }
    if (group_.destination == Destination::colorTable) {
        // Any one component marks the entry as a real colour, so \red0\green0\blue0; is black and
        // not the automatic colour.
        if (word == "red")
            red_ = std::clamp(value, 0, 255), colorHasValue_ = true;
        else if (word == "green")
            green_ = std::clamp(value, 0, 255), colorHasValue_ = true;
        else if (word == "blue")
            blue_ = std::clamp(value, 0, 255), colorHasValue_ = true;
        return;
    }

    if (word == "par") {
        endParagraph();
    } else if (word == "line") {
        // A line separator keeps the break inside the paragraph; insertText() in fill() would
        // start a new block at a newline character.
        appendText(QChar::LineSeparator);
    } else if (word == "tab") {
        appendText(QLatin1Char('\t'));
    } else if (word == "pard") {
        paragraph_ = QTextBlockFormat();
    } else if (word == "li") {
        // RTF measures in twentieths: \li400 gives 400 / 20 = 20.0.
        paragraph_.setLeftMargin(std::clamp(value, -20000, 20000) / 20.0);
    } else if (word == "fi") {
        paragraph_.setTextIndent(std::clamp(value, -20000, 20000) / 20.0);
    } else if (word == "tx") {
        QList<QTextOption::Tab> tabs = paragraph_.tabPositions();
        // Stops past the 64th are dropped, so a long row of \tx words cannot make the list grow
        // without end.
        if (tabs.size() < 64)
            tabs.append(QTextOption::Tab(std::clamp(value, 0, 100000) / 20.0, QTextOption::LeftTab));
        paragraph_.setTabPositions(tabs);
    } else if (word == "plain") {
        // \plain resets how characters look, but the length of the Unicode fallback is no matter
        // of looks and must survive.
        const int skip = chars.skipAfterUnicode;
        chars = CharState();
        chars.skipAfterUnicode = skip;
    } else if (word == "b") {
        chars.bold = on;
    } else if (word == "i") {
        chars.italic = on;
    } else if (word == "ul") {
        chars.underline = on;
    } else if (word == "ulnone") {
        chars.underline = false;
    } else if (word == "strike") {
        chars.strike = on;
    } else if (word == "fs") {
        chars.halfPoints = std::clamp(value, 0, 2000);
    } else if (word == "cf") {
        chars.color = std::max(0, value);
    } else if (word == "f") {
        chars.font = value;
    } else if (word == "uc") {
        chars.skipAfterUnicode = std::clamp(value, 0, 8);
    }
    // Every other control word is formatting a note does not keep.
}

void Parser::appendText(QChar c)
{
    switch (group_.destination) {
    case Destination::skip:
        return;
    case Destination::fontTable:
        if (c == QLatin1Char(';')) {
            if (fontEntry_ >= 0 && !fontName_.trimmed().isEmpty())
                fonts_.insert(fontEntry_, fontName_.trimmed());
            fontName_.clear();
        } else if (fontName_.size() < 256) {
            fontName_ += c;
        }
        return;
    case Destination::colorTable:
        if (c == QLatin1Char(';')) {
            // The semicolon closes an entry. In "\colortbl;\red255\green0\blue0;" the first one
            // closes entry 0 with no colour and the second makes red entry 1.
            colors_.append(colorHasValue_ ? std::optional<QColor>(QColor(red_, green_, blue_)) : std::nullopt);
            red_ = green_ = blue_ = 0;
            colorHasValue_ = false;
        }
        return;
    case Destination::text:
        break;
    }
    const CharState& now = group_.chars;
    const bool same = runStarted_ && now.bold == runState_.bold && now.italic == runState_.italic &&
                      now.underline == runState_.underline && now.strike == runState_.strike &&
                      now.halfPoints == runState_.halfPoints && now.color == runState_.color && now.font == runState_.font;
    if (!same) {
        // The order counts: the old run is stored with its own format first, and currentFormat()
        // then reads the new runState_.
        flushRun();
        runState_ = now;
        runStarted_ = true;
        run_.format = currentFormat();
    }
    run_.text += c;
}

QTextCharFormat Parser::currentFormat() const
{
    QTextCharFormat format;
    const CharState& s = runState_;
    if (s.bold)
        format.setFontWeight(QFont::Bold);
    if (s.italic)
        format.setFontItalic(true);
    if (s.underline)
        format.setFontUnderline(true);
    if (s.strike)
        format.setFontStrikeOut(true);
    // Half-points are rounded up to whole pixels: 26 gives 13, and 25 gives 13 as well.
    if (s.halfPoints > 0)
        format.setProperty(QTextFormat::FontPixelSize, std::max(1, (s.halfPoints + 1) / 2));
    // Entry 0 of the table is usually empty: the automatic colour.
    if (s.color > 0 && s.color < colors_.size() && colors_.at(s.color))
        format.setForeground(*colors_.at(s.color));
    if (fonts_.contains(s.font))
        format.setFontFamilies({fonts_.value(s.font)});
    return format;
}

// Clearing runStarted_ makes the next character begin a fresh run even when its formatting is the
// same, so no run crosses a paragraph end.
void Parser::flushRun()
{
    if (!run_.text.isEmpty())
        paragraphs_.last().runs.append(run_);
    run_ = RtfReader::Run();
    runStarted_ = false;
}

void Parser::endParagraph()
{
    // Needed for a backslash before a line end, which calls this directly without the destination
    // tests of applyWord().
    if (group_.destination != Destination::text)
        return;
    if (paragraphs_.size() >= RtfReader::maxParagraphs) {
        tooManyParagraphs_ = true;
        return;
    }
    flushRun();
    // The format is taken when the paragraph ends, so indents and tab stops apply to it wherever
    // they stood before the \par.
    paragraphs_.last().format = paragraph_;
    paragraphs_.append(RtfReader::Paragraph());
}

}  // namespace

Result<RtfReader::Paragraphs> RtfReader::parse(const QByteArray& rtf)
{
    return Parser(rtf).run();
}

void RtfReader::fill(const Paragraphs& paragraphs, QTextDocument& document)
{
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);  // a restored text is where undo starts
    document.clear();
    QTextCursor cursor(&document);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const Paragraph& paragraph = paragraphs.at(i);
        // A cleared document still has one block, so the first paragraph formats that block and
        // only later ones insert their own. The empty character format keeps a new block from
        // taking over the previous one's.
        if (i > 0)
            cursor.insertBlock(paragraph.format, QTextCharFormat());
        else
            cursor.setBlockFormat(paragraph.format);
        for (const Run& run : paragraph.runs)
            cursor.insertText(run.text, run.format);
    }
    document.setUndoRedoEnabled(undo);
}

bool RtfReader::read(const QByteArray& rtf, QTextDocument& document, QString* error)
{
    // The document is touched only after the whole input has parsed; error may be null when the
    // caller wants no reason.
    Result<Paragraphs> paragraphs = parse(rtf);
    if (!paragraphs) {
        if (error)
            *error = paragraphs.error();
        return false;
    }
    fill(*paragraphs, document);
    return true;
}
