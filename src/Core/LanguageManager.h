#pragma once

#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class QTranslator;

// The one source of user-interface texts. A text is looked up by key in the
// table of the chosen language, then in the English table, and is the key
// itself when no table has it.
//
// Tables are flat JSON objects of key to text, one per language code, in
// `tablesDir` (the resources' ":/strings/<code>.json" in the program). Texts
// that take arguments use Qt's %1, %2 placeholders: fill them with
// QString::arg, e.g. `string("status_selected_count_format").arg(n).arg(total)`.
//
// Main thread only.
class LanguageManager : public QObject {
    Q_OBJECT
public:
    struct Language {
        QString code;  // "system" follows the system's preferred languages
        QString name;  // in the language itself, with its English name
        bool operator==(const Language&) const = default;
    };

    static LanguageManager& shared();

    // `preferredLanguages` reports the user's preferred languages, most
    // preferred first (default: the system's, see systemPreferredLanguages).
    explicit LanguageManager(AppSettings& settings,
                             QString tablesDir = QStringLiteral(":/strings"),
                             std::function<QStringList()> preferredLanguages = {},
                             QObject* parent = nullptr);
    ~LanguageManager() override;

    // The eleven choices of the language pop-up, "system" first.
    const QList<Language>& availableLanguages() const { return m_availableLanguages; }

    // The stored choice ("AppLanguage"), "system" when none.
    QString currentLanguageCode() const;
    // Stores the choice, records it for the next launch ("AppleLanguages"),
    // loads its table and emits AppNotifications::languageChanged, always,
    // even when the code is the current one.
    void setCurrentLanguageCode(const QString& code);
    void setLanguage(const QString& code) { setCurrentLanguageCode(code); }

    // Never fails: at worst the key itself.
    QString string(const QString& key) const;
    // A text that counts something, in the plural form its language uses
    // for `count` ("1 file", "2 files"; Arabic's six forms), with its %1
    // filled with the count; fill any further placeholders with arg(). The
    // forms sit beside the key as "key#one", "key#few"... (the key itself
    // holds "other"), and the table that has the key decides which form,
    // by the rules of its own language. A form for one number alone,
    // "key#=1", comes first: a text that leaves its number out ("A closed
    // capture could not be read") cannot take a plural form that stands
    // for other numbers too (Russian's "one" is also 21 and 101).
    QString counted(const QString& key, qint64 count) const;
    // A whole percentage as the language writes it: "50%", "50 %" (with a
    // no-break space in German, French, Spanish and Russian), alike in
    // Settings, menus and alerts.
    QString percent(int value) const;
    // The English text of a key, whatever the choice: where a title in
    // another script takes the English title's access letter ("文件(&F)").
    QString englishString(const QString& key) const;

    // The locale of the texts the lookups give now, for dates and sizes
    // written beside them: the system's where it is of the same language
    // (its region's formats), else the language's own (Portuguese of
    // Portugal, as the table).
    QLocale locale() const;

    // The reading direction of the texts the lookups give now: right to
    // left for the Arabic table, else left to right. The program's layout
    // follows it from each change of language on; a window or menu whose
    // texts stay in the language it was built in keeps that one's.
    Qt::LayoutDirection layoutDirection() const;

    // The code of the table in use before English, or nothing when the
    // lookups go straight to English (or to the key).
    std::optional<QString> loadedTableCode() const;

    // The user's preferred languages, most preferred first: the language
    // chosen in Settings, when one is, ahead of the system's.
    QStringList preferredLanguages() const;

    // The user's preferred languages as BCP 47 tags, most preferred first,
    // from the locale environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    static QStringList systemPreferredLanguages();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Table = QHash<QString, QString>;
    struct LoadedTable {
        QString code;
        Table texts;
    };

    void systemLocaleDidChange();
    void loadBundle(const QString& code);
    void loadTable(const QString& code);
    void setAppleLanguages(const QString& code);
    void installQtTranslations();

    std::optional<LoadedTable> openTable(const QString& code) const;
    const LoadedTable* tableWith(const QString& key) const;
    std::optional<QString> bestSystemMatch() const;
    bool isAvailable(const QString& code) const;

    AppSettings& m_settings;
    const QString m_tablesDir;
    const std::function<QStringList()> m_preferredLanguages;
    const QList<Language> m_availableLanguages;
    std::optional<LoadedTable> m_bundle;
    mutable std::optional<std::optional<LoadedTable>> m_english;  // opened on first need
    std::unique_ptr<QTranslator> m_qtTranslator;  // Qt's own texts (standard buttons, file dialog)
    std::unique_ptr<QTranslator> m_superKeyTranslator;  // "Super", never "Meta"
};
