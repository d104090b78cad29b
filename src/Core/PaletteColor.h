#pragma once

#include <QString>
#include <optional>

class LanguageManager;

// One named colour of a palette: the key of its name in the string tables,
// its English name, and the colour as "#RRGGBB" (the value a menu item keeps).
class PaletteColor {
public:
    PaletteColor(std::optional<QString> localizationKey, QString fallbackName, QString hex);

    const std::optional<QString>& localizationKey() const { return m_localizationKey; }
    const QString& fallbackName() const { return m_fallbackName; }
    const QString& hex() const { return m_hex; }

    // The name in the chosen language; the English name when the entry has
    // no key or no table has a text for it.
    QString displayName(const LanguageManager& languages) const;
    QString displayName() const;  // through LanguageManager::shared()

    bool operator==(const PaletteColor&) const = default;

private:
    std::optional<QString> m_localizationKey;
    QString m_fallbackName;
    QString m_hex;
};
