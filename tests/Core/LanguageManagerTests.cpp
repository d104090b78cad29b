#include "Core/AccessLetters.h"
#include "Core/AppNotifications.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/PluralRules.h"
#include "Platform/PreferencesStore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Tables with distinct texts, so a lookup shows which table answered.
class LanguageManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTable("en", {{"greeting", "Hello"}, {"only_en", "English only"}, {"same", "Same in English"}});
        writeTable("fr", {{"greeting", "Bonjour"}, {"same", "same"}});
        writeTable("de", {{"greeting", "Hallo"}});
        writeTable("zh-Hans", {{"greeting", "你好"}});
        // Never a usable language, whatever the preferences say.
        writeTable("xx", {{"greeting", "Injected"}});
        store = std::make_unique<PreferencesStore>(prefsDir.path() + "/prefs.json");
        settings = std::make_unique<AppSettings>(*store);
    }

    void writeTable(const QString& code, const QJsonObject& texts)
    {
        QFile file(tables.path() + "/" + code + ".json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(texts).toJson());
    }

    std::unique_ptr<LanguageManager> make(QStringList preferred = {"en-US"})
    {
        preferredLanguages = preferred;
        return std::make_unique<LanguageManager>(*settings, tables.path(), [this] { return preferredLanguages; });
    }

    QTemporaryDir tables;
    QTemporaryDir prefsDir;
    QStringList preferredLanguages;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<AppSettings> settings;
};

}  // namespace

TEST_F(LanguageManagerTest, LooksUpTheChosenTableThenEnglishThenTheKey)
{
    settings->setAppLanguage("fr");
    auto manager = make();
    EXPECT_EQ(manager->string("greeting"), "Bonjour");
    EXPECT_EQ(manager->string("only_en"), "English only");
    EXPECT_EQ(manager->string("nowhere"), "nowhere");
    // A translation that is just its key counts as missing.
    EXPECT_EQ(manager->string("same"), "Same in English");
}

TEST_F(LanguageManagerTest, AStoredCodeOutsideTheChoicesReadsEnglish)
{
    for (const QString stored : {"xx", "../fr", "fr/../de", "FR", "fr-FR", "ja"}) {
        settings->setAppLanguage(stored);
        auto manager = make({"de-DE"});
        EXPECT_EQ(manager->currentLanguageCode(), stored);
        EXPECT_EQ(manager->string("greeting"), "Hello") << stored.toStdString();
        EXPECT_EQ(manager->loadedTableCode(), "en") << stored.toStdString();
    }
}

TEST_F(LanguageManagerTest, FollowingTheSystemPicksTheBestPreferredLanguage)
{
    const struct { QStringList preferred; const char* greeting; } cases[] = {
        {{"fr-CA", "de"}, "Bonjour"},
        {{"it-IT", "de_DE.UTF-8"}, "Hallo"},
        {{"zh-CN"}, "你好"},
        {{"zh-Hans-SG"}, "你好"},
        {{"zh-TW", "de"}, "Hallo"},  // Traditional Chinese has no table of its own
        {{"it"}, "Hello"},
        {{}, "Hello"},
        {{"C"}, "Hello"},
        // Japanese is a choice without a table here: the best match is still
        // Japanese, which then reads English rather than the next preference.
        {{"ja-JP", "fr"}, "Hello"},
    };
    for (const auto& c : cases) {
        auto manager = make(c.preferred);
        EXPECT_EQ(manager->currentLanguageCode(), "system");
        EXPECT_EQ(manager->string("greeting"), QString::fromUtf8(c.greeting)) << c.preferred.join(",").toStdString();
    }
}

TEST_F(LanguageManagerTest, ChangingTheLanguageStoresItRecordsItForTheNextLaunchAndAnnounces)
{
    auto manager = make();
    QSignalSpy changed(&AppNotifications::shared(), &AppNotifications::languageChanged);

    manager->setLanguage("de");
    EXPECT_EQ(settings->appLanguage(), "de");
    EXPECT_EQ(store->stringList("AppleLanguages"), QStringList{"de"});
    EXPECT_EQ(manager->string("greeting"), "Hallo");
    EXPECT_EQ(changed.count(), 1);

    // The same choice again still stores, reloads and announces once.
    manager->setLanguage("de");
    EXPECT_EQ(changed.count(), 2);

    // A code outside the choices is stored as given but reads English.
    manager->setCurrentLanguageCode("pt-BR");
    EXPECT_EQ(settings->appLanguage(), "pt-BR");
    EXPECT_EQ(store->stringList("AppleLanguages"), QStringList{"pt-BR"});
    EXPECT_EQ(manager->string("greeting"), "Hello");
    EXPECT_EQ(changed.count(), 3);

    manager->setLanguage("system");
    EXPECT_FALSE(store->object("AppleLanguages").isValid());
    EXPECT_EQ(settings->appLanguage(), "system");
    EXPECT_EQ(changed.count(), 4);

    // The choice outlives the manager.
    auto next = make();
    EXPECT_EQ(next->currentLanguageCode(), "system");
}

TEST_F(LanguageManagerTest, ASystemLocaleChangeReloadsOnlyWhileFollowingTheSystem)
{
    auto manager = make({"fr"});
    QSignalSpy changed(&AppNotifications::shared(), &AppNotifications::languageChanged);
    QEvent localeChange(QEvent::LocaleChange);

    preferredLanguages = {"de"};
    QCoreApplication::sendEvent(QCoreApplication::instance(), &localeChange);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(manager->string("greeting"), "Hallo");

    manager->setLanguage("fr");
    changed.clear();
    preferredLanguages = {"zh-CN"};
    QCoreApplication::sendEvent(QCoreApplication::instance(), &localeChange);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(manager->string("greeting"), "Bonjour");
}

TEST_F(LanguageManagerTest, WithoutAnyTableEveryLookupIsTheKey)
{
    QTemporaryDir empty;
    settings->setAppLanguage("fr");
    LanguageManager manager(*settings, empty.path());
    EXPECT_EQ(manager.loadedTableCode(), std::nullopt);
    EXPECT_EQ(manager.string("greeting"), "greeting");
}

TEST_F(LanguageManagerTest, OffersTheElevenChoicesSystemFirst)
{
    auto manager = make();
    QStringList codes;
    for (const auto& language : manager->availableLanguages())
        codes << language.code;
    EXPECT_EQ(codes, (QStringList{"system", "ar", "zh-Hans", "en", "fr", "de", "hi", "ja", "pt", "ru", "es"}));
    EXPECT_EQ(manager->availableLanguages().at(6).name,
              QString::fromUtf8("\u0939\u093F\u0928\u094D\u0926\u0940 (Hindi)"));
    // The tables are written in the Portuguese of Portugal ("ecrã", "Ficheiro").
    EXPECT_EQ(manager->availableLanguages().at(8).name, QString::fromUtf8("Português (Portugal)"));
}

TEST_F(LanguageManagerTest, EveryChoiceHasAShippedTable)
{
    LanguageManager manager(*settings);
    for (const auto& language : manager.availableLanguages()) {
        if (language.code == "system")
            continue;
        manager.setLanguage(language.code);
        EXPECT_EQ(manager.loadedTableCode(), language.code);
        EXPECT_NE(manager.string("btn_cancel"), "btn_cancel") << language.code.toStdString();
    }
    manager.setLanguage("fr");
    EXPECT_EQ(manager.string("btn_cancel"), "Annuler");
    // A key the French table leaves to English.
    EXPECT_EQ(manager.string("app_name"), "Pelloquin");
    manager.setLanguage("en");
    EXPECT_EQ(manager.string("menu.new.sticky"), "New PelloquinNote");
}

// Qt's own texts (shortcut names, standard buttons, the folder chooser) come
// in the chosen language too, from the stored choice at start and after a
// change; English keeps Qt's English.
TEST_F(LanguageManagerTest, QtsOwnTextsFollowTheChosenLanguage)
{
    const auto shortcutText = [] { return QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText); };
    settings->setAppLanguage("de");
    {
        LanguageManager manager(*settings);  // as at start, from the stored choice
        EXPECT_EQ(shortcutText(), "Strg+S");
        manager.setLanguage("en");
        EXPECT_EQ(shortcutText(), "Ctrl+S");
        manager.setLanguage("fr");
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
        manager.setLanguage("hi");
        EXPECT_EQ(shortcutText(), "Ctrl+S");
    }
    EXPECT_EQ(shortcutText(), "Ctrl+S") << "a manager that is gone leaves no translation behind";
}

// The texts of Qt's dialogs and edit menus that the program shows are in
// every language it offers, also where Qt ships no translation (Hindi) or
// only another variant (Brazilian for our Portuguese): they read as the
// program's own tables do. Qt's Arabic says Cancel with the short imperative
// "ألغِ", whose vowel mark reads as a word cut off on a button.
TEST_F(LanguageManagerTest, QtsDialogTextsAreInEveryOfferedLanguage)
{
    const struct {
        const char* context;
        const char* text;
    } shown[] = {
        {"QPlatformTheme", "Cancel"}, {"QPlatformTheme", "Save"},   {"QPlatformTheme", "Open"},
        {"QFileDialog", "&Save"},     {"QFileDialog", "&Open"},     {"QFileDialog", "Look in:"},
        {"QFileDialog", "File &name:"}, {"QFileDialog", "New Folder"}, {"QLineEdit", "&Copy"},
        {"QLineEdit", "&Paste"},      {"QWidgetTextControl", "Select All"},
    };
    settings->setAppLanguage("en");
    LanguageManager manager(*settings);  // the shipped tables
    for (const auto& language : manager.availableLanguages()) {
        if (language.code == "system" || language.code == "en")
            continue;
        manager.setLanguage(language.code);
        for (const auto& row : shown)
            EXPECT_NE(QCoreApplication::translate(row.context, row.text), QString::fromUtf8(row.text))
                << language.code.toStdString() << " " << row.context << " " << row.text;
    }
    for (const char* code : {"hi", "pt", "ar"}) {
        manager.setLanguage(code);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), manager.string("btn_cancel")) << code;
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), manager.string("btn_save")) << code;
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open"), manager.string("btn_open")) << code;
    }
    manager.setLanguage("en");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// The kinds Qt's file dialog lists ("Folder") are in every language offered:
// Qt 6 renamed their context and its translations lag behind (only German
// has them). Chinese keeps the rest of Qt's own translation beneath ours.
TEST_F(LanguageManagerTest, TheFileDialogsKindsAreInEveryOfferedLanguage)
{
    settings->setAppLanguage("en");
    LanguageManager manager(*settings);
    for (const auto& language : manager.availableLanguages()) {
        if (language.code == "system" || language.code == "en")
            continue;
        manager.setLanguage(language.code);
        for (const char* kind : {"Folder", "File", "Drive"})
            EXPECT_NE(QCoreApplication::translate("QAbstractFileIconProvider", kind, "All other platforms"), QString::fromUtf8(kind))
                << language.code.toStdString() << " " << kind;
    }
    manager.setLanguage("zh-Hans");
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"), QString::fromUtf8("文件夹"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    manager.setLanguage("en");
}

// Each language names the computer one way, as Qt's dialogs name it in
// their places list (Chinese 计算机, never also 电脑), and Japanese writes
// each katakana term of Qt's dialogs as they do, never lengthened by the
// long-sound mark (コンピュータ, フォルダ): the kind of a folder too.
TEST_F(LanguageManagerTest, OurTextsNameTheComputerAndFoldersAsQtsDialogsDo)
{
    QFile file(QStringLiteral(":/strings/en.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject english = QJsonDocument::fromJson(file.readAll()).object();
    QStringList keys;
    for (auto it = english.begin(); it != english.end(); ++it)
        if (it.value().toString().contains(QStringLiteral("computer"), Qt::CaseInsensitive))
            keys << it.key();
    ASSERT_FALSE(keys.isEmpty());
    settings->setAppLanguage("en");
    LanguageManager manager(*settings);
    for (const auto& language : manager.availableLanguages()) {
        if (language.code == "system")
            continue;
        manager.setLanguage(language.code);
        const QString computer = QCoreApplication::translate("QFileSystemModel", "Computer");
        for (const QString& key : keys)
            EXPECT_TRUE(manager.string(key).contains(computer, Qt::CaseInsensitive))
                << language.code.toStdString() << " " << key.toStdString() << " does not say " << computer.toStdString() << ": "
                << manager.string(key).toStdString();
    }

    manager.setLanguage("ja");
    const QString terms[] = {QCoreApplication::translate("QFileSystemModel", "Computer"),
                             QCoreApplication::translate("QFileDialog", "Folder")};
    QFile japanese(QStringLiteral(":/strings/ja.json"));
    ASSERT_TRUE(japanese.open(QIODevice::ReadOnly));
    const QJsonObject texts = QJsonDocument::fromJson(japanese.readAll()).object();
    for (const QString& term : terms)
        for (auto it = texts.begin(); it != texts.end(); ++it)
            EXPECT_FALSE(it.value().toString().contains(term + QChar(0x30FC))) << it.key().toStdString() << " lengthens " << term.toStdString();
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms").toStdString(),
              QCoreApplication::translate("QFileDialog", "Folder").toStdString());
    manager.setLanguage("en");
}

// Dates and sizes beside the texts are written in the chosen language's
// locale, in the system's own region where it speaks that language.
TEST_F(LanguageManagerTest, TheLocaleFollowsTheChosenLanguage)
{
    settings->setAppLanguage("en");
    LanguageManager manager(*settings);
    const struct {
        const char* code;
        QLocale::Language language;
    } cases[] = {{"fr", QLocale::French}, {"ja", QLocale::Japanese}, {"ar", QLocale::Arabic}, {"pt", QLocale::Portuguese},
                 {"zh-Hans", QLocale::Chinese}, {"ru", QLocale::Russian}};
    for (const auto& c : cases) {
        manager.setLanguage(c.code);
        EXPECT_EQ(manager.locale().language(), c.language) << c.code;
    }
    manager.setLanguage("pt");
    if (QLocale::system().language() != QLocale::Portuguese)
        EXPECT_EQ(manager.locale().territory(), QLocale::Portugal) << "the table's Portuguese is Portugal's";
    manager.setLanguage("en");
}

// Qt's texts with an access letter (the edit menu of a text field, the file
// dialog's buttons), in every language offered: the letter never splits a
// letter group or a joined word (Qt's Arabic puts it inside words), and
// Chinese, Japanese and Hindi carry it in brackets after the text.
TEST_F(LanguageManagerTest, QtsAccessLettersKeepEveryScriptWhole)
{
    const struct {
        const char* context;
        const char* text;
    } shown[] = {
        {"QLineEdit", "&Undo"},  {"QLineEdit", "&Redo"},   {"QLineEdit", "Cu&t"},     {"QLineEdit", "&Copy"},
        {"QLineEdit", "&Paste"}, {"QWidgetTextControl", "&Undo"}, {"QWidgetTextControl", "&Copy"},
        {"QWidgetTextControl", "&Paste"}, {"QFileDialog", "&Open"}, {"QFileDialog", "&Save"},
        {"QFileDialog", "&Choose"}, {"QFileDialog", "&New Folder"}, {"QFileDialog", "&Delete"},
        {"QFileDialog", "File &name:"}, {"QFileDialog", "Show &hidden files"},
    };
    settings->setAppLanguage("en");
    LanguageManager manager(*settings);  // the shipped tables
    for (const auto& language : manager.availableLanguages()) {
        manager.setLanguage(language.code);
        for (const auto& row : shown) {
            const QString text = QCoreApplication::translate(row.context, row.text);
            EXPECT_EQ(AccessLetters::misplacement(text), QString())
                << language.code.toStdString() << " " << row.context << " " << row.text << ": " << text.toStdString();
        }
    }
    manager.setLanguage("hi");
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QString::fromUtf8("कॉपी करें (&C)"));
    manager.setLanguage("ar");
    EXPECT_FALSE(QCoreApplication::translate("QLineEdit", "&Paste").contains('&'));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_TRUE(QGuiApplication::isRightToLeft()) << "Arabic windows are laid out right to left";
    manager.setLanguage("en");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_FALSE(QGuiApplication::isRightToLeft());
}

// Qt's own translation with a fault in it gets ours in its place: Japanese
// menus showed "Backspae"; the rest of Qt's Japanese stays.
TEST_F(LanguageManagerTest, QtsFaultyTextsAreMended)
{
    const auto keyText = [] { return QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_Backspace).toString(QKeySequence::NativeText); };
    settings->setAppLanguage("ja");
    LanguageManager manager(*settings);
    EXPECT_EQ(keyText(), "Super+Shift+Backspace");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("キャンセル"));
}

// Menus show shortcuts through Qt's own key names: the Super key must read as
// this desktop names it, in English and in a language Qt translates.
TEST_F(LanguageManagerTest, ShortcutsNameTheSuperKeyInEveryLanguage)
{
    const auto superN = [] { return QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_N).toString(QKeySequence::NativeText); };
    settings->setAppLanguage("en");
    LanguageManager manager(*settings);
    EXPECT_EQ(superN(), "Super+Shift+N");
    manager.setLanguage("de");
    EXPECT_EQ(superN(), "Super+Umschalt+N");
}

// A count in a sentence takes the form its language uses, with no word made
// up in code: "1 file" / "2 files", Russian's three forms, Arabic's six.
TEST(PluralRules, EachLanguageGivesACountItsForm)
{
    const struct {
        const char* code;
        std::vector<std::pair<qint64, const char*>> forms;
    } cases[] = {
        {"en", {{0, "other"}, {1, "one"}, {2, "other"}, {21, "other"}}},
        {"de", {{0, "other"}, {1, "one"}, {2, "other"}}},
        {"es", {{0, "other"}, {1, "one"}, {5, "other"}}},
        {"pt", {{0, "other"}, {1, "one"}, {2, "other"}}},  // Portugal's: "0 ficheiros"
        {"fr", {{0, "one"}, {1, "one"}, {2, "other"}, {11, "other"}}},
        {"hi", {{0, "one"}, {1, "one"}, {2, "other"}}},
        {"ru", {{0, "many"}, {1, "one"}, {2, "few"}, {4, "few"}, {5, "many"}, {11, "many"}, {12, "many"}, {21, "one"},
                {22, "few"}, {111, "many"}, {1001, "one"}}},
        {"ar", {{0, "zero"}, {1, "one"}, {2, "two"}, {3, "few"}, {10, "few"}, {11, "many"}, {99, "many"}, {100, "other"},
                {102, "other"}, {103, "few"}, {111, "many"}}},
        {"ja", {{0, "other"}, {1, "other"}, {2, "other"}}},
        {"zh-Hans", {{1, "other"}, {2, "other"}}},
    };
    for (const auto& row : cases)
        for (const auto& [count, form] : row.forms)
            EXPECT_EQ(PluralRules::categoryOf(row.code, count), QString::fromLatin1(form)) << row.code << " " << count;
    EXPECT_EQ(PluralRules::categoriesOf("ar"), (QStringList{"zero", "one", "two", "few", "many", "other"}));
    EXPECT_EQ(PluralRules::categoriesOf("ru"), (QStringList{"one", "few", "many", "other"}));
    EXPECT_EQ(PluralRules::categoriesOf("fr"), (QStringList{"one", "other"}));
    EXPECT_EQ(PluralRules::categoriesOf("ja"), QStringList{"other"});
}

// Every language we ship, at the counts where some language's rule turns:
// the last digit (1, 2-4, 5), the teens that break it (11-14), the tens that
// restore it (21, 22, 25), and the same again past a hundred (100-102,
// 111-114), where Arabic's last two digits decide.
TEST(PluralRules, EveryLanguageGivesEachCountAtARuleBoundaryItsForm)
{
    const qint64 counts[] = {0, 1, 2, 3, 5, 11, 12, 13, 14, 21, 22, 25, 100, 101, 102, 111, 112, 113, 114};
    const QStringList oneOnly{"other", "one",   "other", "other", "other", "other", "other", "other", "other", "other",
                              "other", "other", "other", "other", "other", "other", "other", "other", "other"};
    const QStringList noneAndOne{"one",   "one",   "other", "other", "other", "other", "other", "other", "other", "other",
                                 "other", "other", "other", "other", "other", "other", "other", "other", "other"};
    const QStringList oneForAll(std::size(counts), QStringLiteral("other"));
    const struct {
        const char* code;
        QStringList forms;  // one per count above
    } languages[] = {
        {"en", oneOnly},
        {"de", oneOnly},
        {"es", oneOnly},
        {"pt", oneOnly},
        {"fr", noneAndOne},
        {"hi", noneAndOne},
        {"ru", {"many", "one", "few", "few", "many", "many", "many", "many", "many", "one", "few", "many", "many", "one",
                "few", "many", "many", "many", "many"}},
        {"ar", {"zero", "one", "two", "few", "few", "many", "many", "many", "many", "many", "many", "many", "other",
                "other", "other", "many", "many", "many", "many"}},
        {"ja", oneForAll},
        {"zh-Hans", oneForAll},
    };
    for (const auto& language : languages) {
        ASSERT_EQ(language.forms.size(), qsizetype(std::size(counts))) << language.code;
        for (std::size_t i = 0; i < std::size(counts); ++i)
            EXPECT_EQ(PluralRules::categoryOf(language.code, counts[i]), language.forms[qsizetype(i)])
                << language.code << " " << counts[i];
    }
}

TEST_F(LanguageManagerTest, ACountedTextTakesTheFormOfTheLanguageOfTheTableThatHasIt)
{
    writeTable("en", {{"files", "%1 files in %2"}, {"files#one", "%1 file in %2"}, {"saved", "%1 saved"}, {"saved#one", "One saved"}});
    writeTable("ar", {{"files", "%1 ملف في %2"}, {"files#two", "ملفان في %2"}, {"files#few", "%1 ملفات في %2"}});
    writeTable("fr", {{"files", "%1 fichiers dans %2"}, {"files#one", "%1 fichier dans %2"}});
    writeTable("ru", {{"kept", "%1 снимков"}, {"kept#=1", "Один снимок"}, {"kept#one", "%1 снимок"}});
    const struct {
        const char* code;
        const char* key;
        qint64 count;
        const char* expected;
    } cases[] = {
        {"en", "files", 1, "1 file in /c"},
        {"en", "files", 0, "0 files in /c"},
        {"en", "files", 12, "12 files in /c"},
        {"en", "saved", 1, "One saved"},           // a form may say the number in words
        {"fr", "files", 0, "0 fichier dans /c"},  // French counts none as one
        {"ar", "files", 2, "ملفان في /c"},
        {"ar", "files", 7, "7 ملفات في /c"},
        {"ar", "files", 1, "1 ملف في /c"},  // a form the table lacks reads as its "other"
        {"ar", "saved", 1, "One saved"},    // a text only English has takes English's forms
        {"ar", "saved", 2, "2 saved"},
        {"ar", "nowhere", 3, "nowhere"},
        {"ru", "kept", 1, "Один снимок"},  // a form for one number alone comes first
        {"ru", "kept", 21, "21 снимок"},   // Russian's "one" form, which 1 shares
        {"ru", "kept", 5, "5 снимков"},
    };
    for (const auto& row : cases) {
        settings->setAppLanguage(row.code);
        auto manager = make();
        QString text = manager->counted(row.key, row.count);
        if (text.contains("%2"))
            text = text.arg("/c");
        EXPECT_EQ(text, QString::fromUtf8(row.expected)) << row.code << " " << row.key << " " << row.count;
    }
}
