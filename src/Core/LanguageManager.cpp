#include "Core/LanguageManager.h"

#include "Core/AppNotifications.h"
#include "Core/AppSettings.h"
#include "Core/PluralRules.h"
#include "Core/QtTextTranslator.h"
#include "Core/SuperKeyTranslator.h"
#include "Platform/Alert.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

namespace {

const QString systemCode = QStringLiteral("system");
const QString englishCode = QStringLiteral("en");

QList<LanguageManager::Language> languageChoices()
{
    return {
        {systemCode, QStringLiteral("System Default")},
        {QStringLiteral("ar"), QStringLiteral("العربية (Arabic)")},
        {QStringLiteral("zh-Hans"), QStringLiteral("简体中文 (Chinese Simplified)")},
        {englishCode, QStringLiteral("English")},
        {QStringLiteral("fr"), QStringLiteral("Français (French)")},
        {QStringLiteral("de"), QStringLiteral("Deutsch (German)")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी (Hindi)")},
        {QStringLiteral("ja"), QStringLiteral("日本語 (Japanese)")},
        // The texts are written in the Portuguese of Portugal ("ecrã", "Ficheiro").
        {QStringLiteral("pt"), QStringLiteral("Português (Portugal)")},
        {QStringLiteral("ru"), QStringLiteral("Русский (Russian)")},
        {QStringLiteral("es"), QStringLiteral("Español (Spanish)")},
    };
}

// "fr_FR.UTF-8@euro" -> "fr-FR"
QString normalisedTag(QString tag)
{
    tag = tag.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    return tag.trimmed();
}

bool sameLanguage(const QLocale& preferred, const QLocale& candidate)
{
    if (preferred.language() != candidate.language())
        return false;
    // Simplified and Traditional Chinese are different tables, not variants.
    if (preferred.language() == QLocale::Chinese)
        return preferred.script() == candidate.script();
    return true;
}

// The locale a table's code stands for: our Portuguese is Portugal's, where
// a bare "pt" names Brazil's.
QLocale localeOf(const QString& code)
{
    return QLocale(code == QLatin1String("pt") ? QStringLiteral("pt_PT") : code);
}

// Whether Qt's translation ("es_ES", "zh_CN", "pt_BR") is of the variant our
// table is in ("es", "zh-Hans", "pt").
bool sameVariant(const QString& qtLanguage, const QString& code)
{
    const QLocale ours = localeOf(code);
    const QLocale theirs(qtLanguage);
    return ours.language() == theirs.language() && ours.script() == theirs.script() &&
           ours.territory() == theirs.territory();
}

}  // namespace

LanguageManager& LanguageManager::shared()
{
    static LanguageManager* instance = [] {
        auto* manager = new LanguageManager(AppSettings::shared());  // lives until exit
        // The alert presenter, a layer below, names its own buttons from the table.
        Alert::setTextLookup([manager](const QString& key) { return manager->string(key); });
        return manager;
    }();
    return *instance;
}

LanguageManager::LanguageManager(AppSettings& settings, QString tablesDir,
                                 std::function<QStringList()> preferredLanguages, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_tablesDir(std::move(tablesDir))
    , m_preferredLanguages(preferredLanguages ? std::move(preferredLanguages) : &systemPreferredLanguages)
    , m_availableLanguages(languageChoices())
{
    loadBundle(currentLanguageCode());
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

LanguageManager::~LanguageManager()
{
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QString LanguageManager::currentLanguageCode() const
{
    return m_settings.appLanguage();
}

void LanguageManager::setCurrentLanguageCode(const QString& code)
{
    m_settings.setAppLanguage(code);
    setAppleLanguages(code);
    loadBundle(code);
    emit AppNotifications::shared().languageChanged();
}

QString LanguageManager::string(const QString& key) const
{
    if (const LoadedTable* table = tableWith(key))
        return table->texts.value(key);
    return key;
}

QString LanguageManager::counted(const QString& key, qint64 count) const
{
    QString text = key;
    if (const LoadedTable* table = tableWith(key)) {
        // A form for this very number ("key#=1") before the number's plural
        // form, which may stand for others too (Russian "one": 1, 21, 101).
        const auto formText = [&](const QString& form) {
            const QString entry = key + QLatin1Char('#') + form;
            const QString found = table->texts.value(entry);
            return found.trimmed().isEmpty() || found == entry ? QString() : found;
        };
        text = formText(QLatin1Char('=') + QString::number(count));
        if (text.isEmpty())
            text = formText(PluralRules::categoryOf(table->code, count));
        if (text.isEmpty())
            text = table->texts.value(key);
    }
    // Only %1 is the count; a form may leave it out ("لقطتان", two captures).
    static const QRegularExpression countPlaceholder(QStringLiteral("%1(?![0-9])"));
    return text.replace(countPlaceholder, QString::number(count));
}

QString LanguageManager::percent(int value) const
{
    return string(QStringLiteral("format_percent")).arg(value);
}

// The table a lookup of `key` answers from: the chosen one, else English. A
// text equal to its key counts as missing.
const LanguageManager::LoadedTable* LanguageManager::tableWith(const QString& key) const
{
    if (m_bundle) {
        const auto found = m_bundle->texts.constFind(key);
        if (found != m_bundle->texts.constEnd() && *found != key)
            return &*m_bundle;
    }
    if (!m_english)
        m_english = openTable(englishCode);
    if (*m_english) {
        const auto found = (*m_english)->texts.constFind(key);
        if (found != (*m_english)->texts.constEnd() && *found != key)
            return &**m_english;
    }
    return nullptr;
}

QString LanguageManager::englishString(const QString& key) const
{
    if (!m_english)
        m_english = openTable(englishCode);
    if (*m_english)
        return (*m_english)->texts.value(key, key);
    return key;
}

std::optional<QString> LanguageManager::loadedTableCode() const
{
    if (!m_bundle)
        return std::nullopt;
    return m_bundle->code;
}

QStringList LanguageManager::preferredLanguages() const
{
    QStringList languages = m_preferredLanguages();
    const QString chosen = currentLanguageCode();
    if (isAvailable(chosen)) {
        languages.removeAll(chosen);
        languages.prepend(chosen);
    }
    return languages;
}

QStringList LanguageManager::systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

bool LanguageManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
        systemLocaleDidChange();
    return QObject::eventFilter(watched, event);
}

void LanguageManager::systemLocaleDidChange()
{
    if (currentLanguageCode() != systemCode)
        return;
    loadBundle(systemCode);
    emit AppNotifications::shared().languageChanged();
}

void LanguageManager::loadBundle(const QString& code)
{
    loadTable(code);
    installQtTranslations();
    // Set, not left to Qt's translation: a language Qt ships none of, or
    // one whose translation is missing on this system, still reads in its
    // own direction, and an English window never turns right to left.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(layoutDirection());
}

QLocale LanguageManager::locale() const
{
    const QString code = m_bundle ? m_bundle->code : englishCode;
    const QLocale language = localeOf(code);
    const QLocale system = QLocale::system();
    if (system.language() == language.language() && system.script() == language.script())
        return system;
    return language;
}

Qt::LayoutDirection LanguageManager::layoutDirection() const
{
    return m_bundle ? QLocale(m_bundle->code).textDirection() : Qt::LeftToRight;
}

// Qt's own texts (the standard buttons, the file and folder choosers) follow
// the table in use, so a window never mixes two languages. Our own table of
// them comes first where there is one: it covers the languages Qt ships no
// translation of, the Portuguese of our tables rather than Qt's Brazilian,
// and mends what Qt's translation gets wrong. Qt's translation lies beneath
// it when it is of the same variant; for English, Qt's own texts.
void LanguageManager::installQtTranslations()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    if (m_qtTranslator) {
        app->removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    }
    if (m_bundle && m_bundle->code != englishCode) {
        auto translator = std::make_unique<QtTextTranslator>();
        const bool ours = translator->loadTable(m_tablesDir + QStringLiteral("/qt/") + m_bundle->code + QStringLiteral(".json"));
        auto qts = std::make_unique<QTranslator>();
        if (qts->load(QLocale(m_bundle->code), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            (!ours || sameVariant(qts->language(), m_bundle->code)))
            translator->setBeneath(std::move(qts));
        if (!translator->isEmpty()) {
            m_qtTranslator = std::move(translator);
            app->installTranslator(m_qtTranslator.get());
        }
    }
    // Installed last, so it is asked first: menus say "Super+N", not "Meta+N".
    if (!m_superKeyTranslator)
        m_superKeyTranslator = std::make_unique<SuperKeyTranslator>();
    app->removeTranslator(m_superKeyTranslator.get());
    app->installTranslator(m_superKeyTranslator.get());
}

void LanguageManager::loadTable(const QString& code)
{
    std::optional<QString> wanted;
    if (code == systemCode)
        wanted = bestSystemMatch();
    else if (isAvailable(code))
        wanted = code;
    // A stored code outside the list (edited preferences, an old version's
    // value, a path) never names a file to open: it reads English.

    if (wanted) {
        if (auto table = openTable(*wanted)) {
            m_bundle = std::move(table);
            return;
        }
    }
    m_bundle = openTable(englishCode);
}

void LanguageManager::setAppleLanguages(const QString& code)
{
    if (code == systemCode)
        m_settings.removeObject(AppPreferenceKey::appleLanguages);
    else
        m_settings.set(QStringList{code}, AppPreferenceKey::appleLanguages);
    // The store writes every change to disk at once: nothing to flush.
}

std::optional<LanguageManager::LoadedTable> LanguageManager::openTable(const QString& code) const
{
    QFile file(m_tablesDir + QLatin1Char('/') + code + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    LoadedTable table{code, {}};
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            table.texts.insert(it.key(), it.value().toString());
    return table;
}

std::optional<QString> LanguageManager::bestSystemMatch() const
{
    QStringList codes;
    for (const Language& language : m_availableLanguages)
        if (language.code != systemCode)
            codes << language.code;

    for (const QString& preference : m_preferredLanguages()) {
        const QString tag = normalisedTag(preference);
        if (tag.isEmpty())
            continue;
        for (const QString& code : codes)
            if (tag.compare(code, Qt::CaseInsensitive) == 0)
                return code;
        const QLocale preferred(tag);
        if (preferred.language() == QLocale::C || preferred.language() == QLocale::AnyLanguage)
            continue;
        for (const QString& code : codes)
            if (sameLanguage(preferred, QLocale(code)))
                return code;
    }
    return std::nullopt;
}

bool LanguageManager::isAvailable(const QString& code) const
{
    if (code == systemCode)
        return false;
    for (const Language& language : m_availableLanguages)
        if (language.code == code)
            return true;
    return false;
}
