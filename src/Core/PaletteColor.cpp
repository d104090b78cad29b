/*
 * Keeps one colour's key, built-in name and hex text, and works out the name to show.
 */
#include "Core/PaletteColor.h"

#include "Core/LanguageManager.h"

PaletteColor::PaletteColor(std::optional<QString> localizationKey, QString fallbackName, QString hex)
    : m_localizationKey(std::move(localizationKey))
    , m_fallbackName(std::move(fallbackName))
    , m_hex(std::move(hex))
{
}

QString PaletteColor::displayName(const LanguageManager& languages) const
{
    if (!m_localizationKey)
        return m_fallbackName;
    const QString text = languages.string(*m_localizationKey);
    // A lookup that gives back the key itself counts as a missing text.
    return text == *m_localizationKey ? m_fallbackName : text;
}

QString PaletteColor::displayName() const
{
    return displayName(LanguageManager::shared());
}
