/*
 * Supplies the application's values that are built at run time: identity, default colours, folder
 * paths and the shortcut table. The folder functions ask XdgPaths on each call and store nothing.
 * Each shortcut is one static object pairing a key with modifier flags; allEntries lists the names
 * and addresses of those same objects, so going through the list or through the member reads one
 * value. displayString turns a shortcut into symbols.
 */
#include "Core/Constants.h"

#include "Platform/XdgPaths.h"

namespace Constants {

QString bundleIdentifier() { return QStringLiteral("com.pelloquin.app"); }

// The theme owns these colours; a change there changes the tool defaults.
// The theme's pen and highlighter defaults (Theme::Colors::penDefault and
// highlighterDefault). Written out here because the base library sits below
// the theme's fonts; a test holds the two in step.
QString defaultPenColor() { return QStringLiteral("#000000"); }
// The text carries no alpha; the highlighter's opacity is a separate constant in the header.
QString defaultHighlighterColor() { return QStringLiteral("#FFFF00"); }

QString applicationSupportURL() { return XdgPaths::appDataDir(); }
QString cacheURL() { return applicationSupportURL() + QLatin1Char('/') + cacheDirectoryName; }
QString logsURL() { return XdgPaths::logsDir(); }

QString Shortcut::displayString() const
{
    // The order of these tests, not the order of flags in the table, fixes the symbol order:
    // copyCurrent gives "⌃⇧C". A key without case, such as ",", passes toUpper unchanged, and
    // hideCurrent, with neither key nor modifiers, gives an empty text.
    QString text;
    if (modifiers.testFlag(Modifier::control))
        text += QChar(0x2303);
    if (modifiers.testFlag(Modifier::option))
        text += QChar(0x2325);
    if (modifiers.testFlag(Modifier::shift))
        text += QChar(0x21E7);
    if (modifiers.testFlag(Modifier::command))
        text += QChar(0x2318);
    return text + key.toUpper();
}

namespace {
// Short names for the table below. They are the design's keys, not this desktop's: by the header's
// mapping, copyImage ("c" with ctrl) is Meta+C, while copy ("c" with cmd) is Ctrl+C.
constexpr Modifier ctrl = Modifier::control;
constexpr Modifier opt = Modifier::option;
constexpr Modifier shift = Modifier::shift;
constexpr Modifier cmd = Modifier::command;
// Runs during start-up, so the shortcuts are initialised dynamically; static initialisers in other
// source files cannot count on them being filled yet.
QString k(const char* key) { return QString::fromLatin1(key); }
}  // namespace

// clang-format off
const Shortcut Shortcut::pen               {k("p"), ctrl};
const Shortcut Shortcut::highlighter       {k("h"), ctrl};
const Shortcut Shortcut::eraser            {k("e"), ctrl};
const Shortcut Shortcut::text              {k("t"), ctrl};
const Shortcut Shortcut::blur              {k("b"), ctrl};
// No two rows share both key and modifiers, and a new row should keep it so: crop and cut both use
// "x" and differ only in ctrl against cmd.
const Shortcut Shortcut::crop              {k("x"), ctrl};
const Shortcut Shortcut::lockDisplay       {k("d"), ctrl};
const Shortcut Shortcut::move              {k("m"), ctrl | opt};
const Shortcut Shortcut::ghostMode         {k("g"), ctrl | opt};
const Shortcut Shortcut::stickyNote        {k("j"), ctrl};
const Shortcut Shortcut::colorPicker       {k("i"), ctrl};
const Shortcut Shortcut::ruler             {k("r"), ctrl};
const Shortcut Shortcut::grayscale         {k("g"), ctrl};
const Shortcut Shortcut::newCapture        {k("n"), ctrl};
const Shortcut Shortcut::saveCurrent       {k("s"), ctrl};
const Shortcut Shortcut::copyImage         {k("c"), ctrl};
const Shortcut Shortcut::copyCurrent       {k("c"), ctrl | shift};
const Shortcut Shortcut::closeCurrent      {k("w"), ctrl};
const Shortcut Shortcut::hideCurrent       {QString(), {}};
const Shortcut Shortcut::lockCurrent       {k("l"), ctrl};
const Shortcut Shortcut::ocrSelectText     {k("t"), ctrl | shift};
const Shortcut Shortcut::preferences       {k(","), cmd};
const Shortcut Shortcut::hideApp           {k("h"), cmd};
const Shortcut Shortcut::hideOthers        {k("h"), cmd | opt};
const Shortcut Shortcut::undo              {k("z"), cmd};
// Upper case, unlike the other letter keys, and operator== compares keys exactly: "z" with cmd and
// shift displays the same as redo but is not equal to it.
const Shortcut Shortcut::redo              {k("Z"), cmd | shift};
const Shortcut Shortcut::cut               {k("x"), cmd};
const Shortcut Shortcut::copy              {k("c"), cmd};
const Shortcut Shortcut::paste             {k("v"), cmd};
const Shortcut Shortcut::textBold          {k("b"), cmd};
const Shortcut Shortcut::textUnderline     {k("u"), cmd};
const Shortcut Shortcut::textStrikethrough {k("x"), cmd | shift};
const Shortcut Shortcut::hideAll           {k("h"), ctrl | shift};
const Shortcut Shortcut::unhideAll         {k(" "), ctrl | shift};
const Shortcut Shortcut::closeAll          {k("w"), ctrl | shift};
const Shortcut Shortcut::saveAll           {k("s"), ctrl | shift};
const Shortcut Shortcut::restoreAll        {k("z"), ctrl | shift};
const Shortcut Shortcut::clearCached       {QString(QChar(0x0008)), ctrl | shift};  // backspace
const Shortcut Shortcut::findPelloquins    {k("f"), ctrl};
const Shortcut Shortcut::delayedCapture    {k("n"), ctrl | shift};
const Shortcut Shortcut::quit              {k("q"), ctrl | shift};
const Shortcut Shortcut::restoreLast       {k("z"), ctrl};
// clang-format on

std::span<const Shortcut::Entry> Shortcut::allEntries()
{
// Takes the text and the address from one token, so an entry's name cannot drift from its member.
#define PELLOQUIN_SHORTCUT(name) Entry{#name, &Shortcut::name}
    // Static because the returned span only points into this array, which must outlive the call.
    // The length is deduced from the rows, so a new shortcut needs a row here, in the header's
    // order, besides its declaration and definition.
    static const std::array entries{
        PELLOQUIN_SHORTCUT(pen),         PELLOQUIN_SHORTCUT(highlighter),    PELLOQUIN_SHORTCUT(eraser),
        PELLOQUIN_SHORTCUT(text),        PELLOQUIN_SHORTCUT(blur),           PELLOQUIN_SHORTCUT(crop),
        PELLOQUIN_SHORTCUT(lockDisplay), PELLOQUIN_SHORTCUT(move),           PELLOQUIN_SHORTCUT(ghostMode),
        PELLOQUIN_SHORTCUT(stickyNote),  PELLOQUIN_SHORTCUT(colorPicker),    PELLOQUIN_SHORTCUT(ruler),
        PELLOQUIN_SHORTCUT(grayscale),   PELLOQUIN_SHORTCUT(newCapture),     PELLOQUIN_SHORTCUT(saveCurrent),
        PELLOQUIN_SHORTCUT(copyImage),   PELLOQUIN_SHORTCUT(copyCurrent),    PELLOQUIN_SHORTCUT(closeCurrent),
        PELLOQUIN_SHORTCUT(hideCurrent), PELLOQUIN_SHORTCUT(lockCurrent),    PELLOQUIN_SHORTCUT(ocrSelectText),
        PELLOQUIN_SHORTCUT(preferences), PELLOQUIN_SHORTCUT(hideApp),        PELLOQUIN_SHORTCUT(hideOthers),
        PELLOQUIN_SHORTCUT(undo),        PELLOQUIN_SHORTCUT(redo),           PELLOQUIN_SHORTCUT(cut),
        PELLOQUIN_SHORTCUT(copy),        PELLOQUIN_SHORTCUT(paste),          PELLOQUIN_SHORTCUT(textBold),
        PELLOQUIN_SHORTCUT(textUnderline), PELLOQUIN_SHORTCUT(textStrikethrough), PELLOQUIN_SHORTCUT(hideAll),
        PELLOQUIN_SHORTCUT(unhideAll),   PELLOQUIN_SHORTCUT(closeAll),       PELLOQUIN_SHORTCUT(saveAll),
        PELLOQUIN_SHORTCUT(restoreAll),  PELLOQUIN_SHORTCUT(clearCached),    PELLOQUIN_SHORTCUT(findPelloquins),
        PELLOQUIN_SHORTCUT(delayedCapture), PELLOQUIN_SHORTCUT(quit),        PELLOQUIN_SHORTCUT(restoreLast),
    };
#undef PELLOQUIN_SHORTCUT
    return entries;
}

}  // namespace Constants
