/*
 * Translates keys to and from raw codes, shortcut text and display names. The table in allCases
 * serves them all: letters must stay at indexes 0 to 25 in alphabetical order, because
 * fromShortcutKey and displayName calculate with those positions.
 */
#include "Hotkeys/KeyCode.h"

namespace KeyCodes {

const std::array<KeyCode, 28>& allCases()
{
    static const std::array<KeyCode, 28> cases = {
        KeyCode::a, KeyCode::b, KeyCode::c, KeyCode::d, KeyCode::e, KeyCode::f, KeyCode::g,
        KeyCode::h, KeyCode::i, KeyCode::j, KeyCode::k, KeyCode::l, KeyCode::m, KeyCode::n,
        KeyCode::o, KeyCode::p, KeyCode::q, KeyCode::r, KeyCode::s, KeyCode::t, KeyCode::u,
        KeyCode::v, KeyCode::w, KeyCode::x, KeyCode::y, KeyCode::z, KeyCode::plus, KeyCode::minus,
    };
    return cases;
}

std::optional<KeyCode> fromRaw(std::uint32_t raw)
{
    for (KeyCode key : allCases())
        if (carbonCode(key) == raw)
            return key;
    return std::nullopt;
}

std::optional<KeyCode> fromShortcutKey(const QString& key)
{
    const QString lower = key.toLower();
    // Rejects empty text before the first character is read.
    if (lower.size() != 1)
        return std::nullopt;
    const QChar c = lower.at(0);
    // The raw codes are not alphabetical, hence the index: "c" gives 2, the entry KeyCode::c,
    // whose raw code is 8.
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return allCases()[static_cast<size_t>(c.unicode() - 'a')];
    if (c == QLatin1Char('-'))
        return KeyCode::minus;
    if (c == QLatin1Char('+'))
        return KeyCode::plus;
    return std::nullopt;
}

QString displayName(KeyCode key)
{
    switch (key) {
    case KeyCode::plus:
        return QStringLiteral("+");
    case KeyCode::minus:
        return QStringLiteral("-");
    default:
        break;
    }
    const auto& cases = allCases();
    // Stops before plus and minus, which the switch has handled.
    for (size_t index = 0; index < 26; ++index)
        if (cases[index] == key)
            return QString(QChar(static_cast<char16_t>('A' + index)));
    return QString();
}

}  // namespace KeyCodes
