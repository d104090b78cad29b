/*
 * Builds the fonts of the information windows from the desktop's general font, changing only size
 * and weight. weightedFor() then adjusts a semibold font to the text it will draw: it finds the
 * text's script, asks which family draws that script, and checks how heavy that family gets.
 */
#include "Core/Theme.h"

#include <QFontDatabase>
#include <QRawFont>

#include <algorithm>
#include <optional>

namespace {

QFont systemFont(int size, std::optional<QFont::Weight> weight = std::nullopt)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(size);
    font.setWeight(weight.value_or(QFont::Normal));
    return font;
}

// The writing system whose font draws `text`: that of its first letter
// outside the Latin script, Chinese for Han letters without kana.
QFontDatabase::WritingSystem writingSystemOf(const QString& text)
{
    // Han alone does not settle the language, so the scan goes on: "日本の" passes two Han letters
    // and returns Japanese at the kana.
    bool han = false;
    for (const QChar c : text) {
        switch (c.script()) {
        case QChar::Script_Devanagari: return QFontDatabase::Devanagari;
        case QChar::Script_Arabic: return QFontDatabase::Arabic;
        case QChar::Script_Cyrillic: return QFontDatabase::Cyrillic;
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana: return QFontDatabase::Japanese;
        case QChar::Script_Han: han = true; break;
        default: break;
        }
    }
    return han ? QFontDatabase::SimplifiedChinese : QFontDatabase::Latin;
}

}  // namespace

QFont Theme::Fonts::heroTitle() { return systemFont(24, QFont::Bold); }
QFont Theme::Fonts::large() { return systemFont(19); }
QFont Theme::Fonts::body() { return systemFont(15); }
QFont Theme::Fonts::secondaryLabel() { return systemFont(13, QFont::Normal); }
QFont Theme::Fonts::caption() { return systemFont(11); }
QFont Theme::Fonts::welcomeTitle() { return systemFont(26, QFont::Bold); }
QFont Theme::Fonts::featureTitle() { return systemFont(13, QFont::DemiBold); }
QFont Theme::Fonts::legal() { return systemFont(10); }

QFont Theme::Fonts::weightedFor(QFont font, const QString& text)
{
    // Only weights from semibold up to, but not including, bold are adjusted.
    if (font.weight() < QFont::DemiBold || font.weight() >= QFont::Bold)
        return font;
    // The family that draws the script may differ from the one the font names, so its weights are
    // the ones to check.
    const QRawFont drawing = QRawFont::fromFont(font, writingSystemOf(text));
    if (!drawing.isValid())
        return font;
    int heaviest = 0;
    for (const QString& style : QFontDatabase::styles(drawing.familyName()))
        heaviest = std::max(heaviest, QFontDatabase::weight(drawing.familyName(), style));
    // With regular (400) as the heaviest face, semibold (600) becomes bold (700); a family that
    // has a bold face keeps the semibold request.
    if (heaviest < font.weight())
        font.setWeight(QFont::Bold);
    return font;
}
