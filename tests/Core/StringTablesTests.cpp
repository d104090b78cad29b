// Checks the shipped string tables: every key the program looks up has an
// English text, texts that take arguments carry matching placeholders, and no
// translation holds a key that English does not know (a typo there would
// never be shown).
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"  // the tables ship in its library
#include "Core/PluralRules.h"
#include "Platform/PreferencesStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Every key the program asks LanguageManager for.
const char* const catalogue = R"(
    accessibility_app_icon accessibility_appearance accessibility_general accessibility_tools
    alert_cache_write_failed_msg alert_cache_write_failed_title
    data_folder_other_account_msg data_folder_unwritable_msg data_folder_unwritable_title
    alert_capture_crop_failed alert_capture_display_missing alert_capture_no_image
    alert_capture_failed_title alert_clear_cache_failed_msg alert_clear_cache_failed_title
    alert_clear_cache_msg alert_clear_cache_title alert_coming_soon
    alert_crash_message alert_help_link_unavailable alert_hotkey_conflict alert_ocr_disabled
    alert_no_permission_needed_msg alert_no_permission_needed_title
    alert_permission_not_granted_msg alert_permission_not_granted_title alert_permission_required_msg
    alert_restart_failed_msg alert_restart_failed_title
    alert_start_failed_busy_msg alert_start_failed_busy_no_link_msg alert_start_failed_busy_unknown_msg alert_start_failed_link_not_opened_msg
    alert_start_failed_other_account_msg alert_start_failed_other_user_msg alert_start_failed_other_user_unknown_msg
    alert_start_failed_refused_msg alert_start_failed_title
    alert_start_failed_unanswered_msg alert_start_failed_unanswered_unknown_msg
    alert_ocr_disabled_title alert_privacy_link_unavailable alert_quit_save_msg alert_quit_unwritten_msg alert_quit_unwritten_title
    alert_rewards_coming
    alert_note_save_failed_msg alert_note_save_failed_title alert_page_not_opened_msg
    alert_preferences_unreadable_msg alert_preferences_unreadable_title
    alert_quit_notes_unsaved_msg alert_quit_notes_unsaved_title
    note_not_saved_strip note_not_saved_short alert_settings_not_saved_msg alert_settings_not_saved_title
    autosave_failed_msg autosave_failed_title note_not_saved_notification_msg
    btn_quit_anyway btn_try_again
    alert_terms_link_unavailable alert_unable_open_link_title alert_unsaved_annotations_msg
    alert_unsaved_annotations_title alert_unsaved_message_format alert_unsaved_screenshot_msg
    alert_unsaved_screenshot_title alert_unsaved_title_annotations
    alert_unsaved_title_screenshot_plural alert_unsaved_title_screenshot_single
    alert_unsaved_title_screenshots alert_update_link_unavailable
    app_name
    btn_cancel btn_change btn_change_ellipsis btn_check_updates btn_claim_reward btn_clear
    btn_close_without_saving btn_continue btn_copy btn_copy_email btn_discard btn_download btn_get_started
    btn_grant btn_later btn_licenses btn_open btn_open_settings btn_privacy btn_restart_now
    btn_review btn_save btn_select_all btn_send_report btn_terms btn_waiting_permissions
    checkbox_auto_copy checkbox_autosave checkbox_freeze_screen checkbox_launch_login
    checkbox_neon_glow checkbox_play_sounds checkbox_show_dock checkbox_smart_pinning
    click_double click_single
    color_black color_blue color_cyan color_green color_lime color_orange color_pink color_purple
    color_red color_select_cyan color_select_green color_select_pink color_select_white
    color_select_yellow color_white color_yellow
    company_name
    crash_dialog_cancel crash_dialog_title
    data_generic data_link data_phone
    email_body_translation email_client_not_found email_client_not_found_msg file_size_bytes
    email_subject_translation
    err_clipboard_image err_create_image err_encode_image err_pdf_consumer err_pdf_context err_save
    err_save_pdf
    error_hotkey_conflict error_no_text_selected
    feature_capture_region feature_capture_region_desc feature_instant_restore
    feature_instant_restore_desc feature_persistent_overlays feature_persistent_overlays_desc
    feature_quick_annotations feature_quick_annotations_desc
    format_bold format_jpg_compact format_list_separator format_pdf_document format_png_default format_strikethrough
    format_percent format_tiff_high_quality format_underline
    label_autosave label_autosave_format label_autosave_location label_behavior label_build
    label_capture label_click_behavior label_colon_format label_confirmed label_copied label_copyright_format
    label_default_opacity label_format label_hex label_hsl label_invite_friends label_language
    label_launch_behavior label_lifetime_referrals label_loading_stats label_magic_restore
    label_monthly_referrals label_neon_border label_notifications label_refer_earn
    label_refer_earn_desc label_required label_rgb label_rights_reserved label_show_in_menu
    label_theme label_tools_tab label_value_format label_version label_x_axis label_y_axis
    legal_footer_format
    license_logmanager license_runtime license_text_footer license_text_header
    license_update_framework
    list_bullet list_none list_numbered
    menu.about menu.auto.copy menu.bring.all.front menu.capture.delayed menu.clear.cached menu.close
    menu.close.all menu.close.current menu.close.note menu.copy menu.copy.image menu.cut menu.edit
    menu.enable.hotkeys menu.eraser.large menu.eraser.medium menu.eraser.small menu.file
    menu.find.pelloquins menu.font.size menu.ghost.mode menu.ghost.mode.off menu.ghost.mode.on
    menu.grayscale menu.group.all menu.help menu.help.title menu.hide menu.hide.all menu.hide.others
    menu.list.style menu.lock.display menu.lock.screenshot menu.minimize menu.new menu.new.sticky
    menu.ocr menu.opacity menu.paste menu.pen.medium menu.pen.thick menu.pen.thin menu.pick.color
    menu.pin.to.app menu.quit menu.redo menu.restore.all menu.restore.last menu.restore.sticky
    menu.save.all menu.save.current menu.seconds menu.select.all menu.settings menu.share
    menu.show.all menu.show.dock menu.show.rulers menu.sticky.color menu.text.format menu.tools
    menu.undo menu.ungroup.all menu.unhide menu.unlock.screenshot menu.view menu.window menu.zoom
    menu_close_all_sticky_notes menu_hide_all_sticky_notes menu_hide_app_format menu_hide_note menu_new_sticky_note menu_no_running_apps
    menu_services menu_show_all_sticky_notes menu_sticky_notes menu_unhide_all_sticky_notes
    menu_unpin_from_all
    msg_copied msg_save_location
    notification_app_running_msg notification_no_tray_format
    notification_damaged_notes_msg notification_damaged_notes_title notification_damaged_records_kept
    notification_damaged_settings_msg notification_damaged_settings_title
    notification_unreadable_captures_count notification_unreadable_captures_title
    ok
    onboarding_accessibility onboarding_accessibility_desc onboarding_permission_info
    onboarding_permissions_required onboarding_permissions_subtitle onboarding_screen_recording
    onboarding_screen_recording_desc
    perm_accessibility perm_denied perm_granted perm_screen_recording
    permission_screen_desc permission_screen_title
    preview_window_title
    report_translation_error
    save
    section_appearance section_general
    settings.advancedTools.tooltip settings.autoCopyCheckbox.tooltip settings.autoSave.tooltip
    settings.autoSaveCheckbox.tooltip settings.changeButton.tooltip settings.click.tooltip
    settings.clickPopup.tooltip settings.colorPickerCheckbox.tooltip settings.format.tooltip
    settings.formatPopup.tooltip settings.freezeScreen.tooltip settings.freezeScreenCheckbox.tooltip
    settings.ghostModeCheckbox.tooltip settings.grayscaleCheckbox.tooltip
    settings.language.restart.message settings.language.restart.title settings.language.tooltip
    settings.languagePopup.tooltip settings.launch.tooltip settings.launchCheckbox.tooltip
    settings.location.tooltip settings.magic.tooltip settings.magicCheckbox.tooltip
    settings.magnifyCheckbox.tooltip settings.neon.tooltip settings.neonCheckbox.tooltip
    settings.notifications.tooltip settings.opacity.tooltip settings.pathControl.tooltip
    settings.rulersCheckbox.tooltip settings.showDockCheckbox.tooltip settings.slider.tooltip
    settings.soundsCheckbox.tooltip settings.theme.tooltip settings.themePopup.tooltip
    share_email share_email_failed share_email_failed_msg
    size_large size_medium size_normal size_small size_thick size_thin
    status_click_select status_item_tooltip_format status_recognition_failed status_regions_found_format
    status_selected_count_format
    status_selected_type_format
    sticky_font_large sticky_font_normal sticky_font_small
    tab_permissions tab_tools
    theme_cyberpunk theme_matrix theme_solar
    title_app_running title_export_failed title_preferences title_referrals_rewards
    title_save_screenshot title_select_location title_sticky_note
    tool_blur tool_crop tool_eraser tool_highlighter tool_magnify tool_move tool_pen tool_text
    tooltip_right_click_disable
    translation_warning_message
    update_available_message update_available_title update_check_failed_message
    update_check_failed_title update_check_timed_out_message update_up_to_date_message update_up_to_date_title
    welcome_subtitle welcome_to_app
    zoom_actual_size
)";

// Texts that callers fill with QString::arg, and how many arguments each takes.
const std::map<QString, int> formatArguments = {
    {"alert_hotkey_conflict", 1},
    {"alert_cache_write_failed_msg", 1},
    {"data_folder_unwritable_msg", 1},
    {"data_folder_other_account_msg", 2},
    {"alert_start_failed_busy_msg", 2},
    {"alert_start_failed_busy_no_link_msg", 1},
    {"alert_start_failed_busy_unknown_msg", 1},
    {"alert_start_failed_link_not_opened_msg", 1},
    {"alert_start_failed_other_account_msg", 2},
    {"alert_start_failed_other_user_msg", 3},
    {"alert_start_failed_other_user_unknown_msg", 1},
    {"alert_start_failed_refused_msg", 2},
    {"alert_start_failed_unanswered_msg", 1},
    {"alert_clear_cache_failed_msg", 3},
    {"alert_no_permission_needed_msg", 1},
    {"alert_permission_not_granted_msg", 1},
    {"alert_quit_unwritten_msg", 1},
    {"alert_note_save_failed_msg", 1},
    {"alert_page_not_opened_msg", 1},
    {"alert_preferences_unreadable_msg", 2},
    {"alert_quit_notes_unsaved_msg", 1},
    {"alert_unsaved_message_format", 1},
    {"alert_unsaved_title_screenshot_plural", 1},
    {"file_size_bytes", 1},
    {"menu.seconds", 1},
    {"format_percent", 1},
    {"label_colon_format", 1},
    {"label_copyright_format", 1},
    {"note_not_saved_strip", 1},
    {"alert_settings_not_saved_msg", 1},
    {"autosave_failed_msg", 2},
    {"note_not_saved_notification_msg", 1},
    {"label_value_format", 2},
    {"menu_hide_app_format", 1},
    {"notification_no_tray_format", 1},
    {"notification_damaged_notes_msg", 1},
    {"notification_damaged_records_kept", 1},
    {"notification_damaged_settings_msg", 1},
    {"notification_unreadable_captures_count", 1},
    {"status_item_tooltip_format", 2},
    {"legal_footer_format", 1},
    {"welcome_to_app", 1},
    {"status_regions_found_format", 1},
    {"status_selected_count_format", 2},
    {"status_selected_type_format", 2},
    {"update_available_message", 2},
    {"update_check_timed_out_message", 1},
    {"update_up_to_date_message", 1},
};

// Texts that count something (their %1): each table holds one text per
// plural form of its language, as "key#one", "key#few"... beside the key,
// which holds "other", and may hold a text for one number alone ("key#=1").
// A form may say the number in words and leave out %1.
const QStringList countedKeys = {
    "alert_clear_cache_failed_msg",          "alert_quit_unwritten_msg",   "alert_unsaved_message_format",
    "alert_unsaved_title_screenshot_plural", "status_regions_found_format", "status_selected_count_format",
    "status_selected_type_format",           "alert_permission_not_granted_msg", "update_check_timed_out_message",
    "menu.seconds", "file_size_bytes",
    "notification_unreadable_captures_count", "notification_unreadable_captures_title",
};

// "key#few" -> {"key", "few"}; a plain key -> {key, ""}.
std::pair<QString, QString> splitForm(const QString& key)
{
    const qsizetype hash = key.indexOf('#');
    if (hash < 0)
        return {key, {}};
    return {key.left(hash), key.mid(hash + 1)};
}

QString codeOf(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

QStringList catalogueKeys()
{
    return QString::fromLatin1(catalogue).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

QJsonObject loadTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString() << ": " << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject()) << path.toStdString();
    return document.object();
}

QStringList tablePaths()
{
    QStringList paths;
    for (const QString& name : QDir(":/strings").entryList({"*.json"}, QDir::Files))
        paths << ":/strings/" + name;
    return paths;
}

// The distinct %n placeholders of a text, e.g. {1, 2}.
std::set<int> placeholders(const QString& text)
{
    std::set<int> found;
    static const QRegularExpression pattern("%(\\d+)");
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1).toInt());
    return found;
}

}  // namespace

// The tables are compiled into the model library's resources; asking for them
// by name links that library and registers them before any test reads one.
static const int tablesRegistered = [] {
    Q_INIT_RESOURCE(pelloquin_resources);
    return 0;
}();

TEST(StringTables, EnglishHasATextForEveryKeyTheProgramLooksUp)
{
    const QJsonObject english = loadTable(":/strings/en.json");
    ASSERT_FALSE(english.isEmpty()) << "en.json is missing from the resources";
    const QStringList keys = catalogueKeys();
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "a key is listed twice";
    for (const QString& key : keys) {
        const QJsonValue value = english.value(key);
        ASSERT_TRUE(value.isString()) << "no English text for " << key.toStdString();
        // A text equal to its key counts as missing at lookup time.
        EXPECT_FALSE(value.toString().trimmed().isEmpty()) << key.toStdString();
        EXPECT_NE(value.toString(), key) << key.toStdString();
    }
    for (const QString& key : english.keys())
        EXPECT_TRUE(keys.contains(splitForm(key).first)) << "English holds a key nothing looks up: " << key.toStdString();
}

TEST(StringTables, EveryTableIsFlatTextWithKnownKeysAndMatchingPlaceholders)
{
    const QJsonObject english = loadTable(":/strings/en.json");
    const QStringList paths = tablePaths();
    ASSERT_TRUE(paths.contains(":/strings/en.json"));
    for (const QString& path : paths) {
        const QJsonObject table = loadTable(path);
        for (auto it = table.begin(); it != table.end(); ++it) {
            const std::string where = path.toStdString() + " " + it.key().toStdString();
            ASSERT_TRUE(it.value().isString()) << where;
            const auto [key, form] = splitForm(it.key());
            EXPECT_TRUE(english.contains(key)) << "unknown key in " << where;
            if (!form.isEmpty()) {
                EXPECT_TRUE(countedKeys.contains(key)) << "a plural form of a text that counts nothing: " << where;
                static const QRegularExpression oneNumber(QRegularExpression::anchoredPattern("=\\d+"));
                EXPECT_TRUE((PluralRules::categoriesOf(codeOf(path)).contains(form) && form != PluralRules::other) ||
                            oneNumber.match(form).hasMatch())
                    << "a form this language does not have: " << where;
            }
            const auto format = formatArguments.find(key);
            std::set<int> expected;
            for (int n = 1; format != formatArguments.end() && n <= format->second; ++n)
                expected.insert(n);
            std::set<int> found = placeholders(it.value().toString());
            if (countedKeys.contains(key) && expected.count(1))
                found.insert(1);
            EXPECT_EQ(found, expected) << where;
        }
    }
}

TEST(StringTables, EveryTranslationHasEveryEnglishKey)
{
    const QJsonObject english = loadTable(":/strings/en.json");
    for (const QString& path : tablePaths()) {
        const QJsonObject table = loadTable(path);
        QStringList missing;
        for (const QString& key : english.keys())
            if (splitForm(key).second.isEmpty() &&
                (!table.value(key).isString() || table.value(key).toString().trimmed().isEmpty()))
                missing << key;
        EXPECT_TRUE(missing.isEmpty()) << path.toStdString() << " lacks " << missing.join(", ").toStdString();
    }
}

// Every table says a count in each of its language's forms (Russian's one,
// few and many, Arabic's six), and no table makes a plural with a bracket
// ("file(s)") or a letter left for the code to add ("Pelloquin%2").
TEST(StringTables, EveryCountedTextHasEachPluralFormOfItsLanguage)
{
    for (const QString& path : tablePaths()) {
        const QString code = codeOf(path);
        const QJsonObject table = loadTable(path);
        for (const QString& key : countedKeys) {
            for (const QString& form : PluralRules::categoriesOf(code)) {
                const QString entry = form == PluralRules::other ? key : key + '#' + form;
                EXPECT_FALSE(table.value(entry).toString().trimmed().isEmpty()) << code.toStdString() << " lacks " << entry.toStdString();
            }
        }
        static const QRegularExpression madePlural("\\((s|en|e|ें|n)\\)|%\\d\\p{L}|\\p{L}%\\d");
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QString text = it.value().toString();
            EXPECT_FALSE(madePlural.match(text).hasMatch())
                << code.toStdString() << " " << it.key().toStdString() << " builds a plural by hand: " << text.toStdString();
        }
    }
}

// The shipped tables as the program reads them, in one language.
struct ShippedLanguage {
    explicit ShippedLanguage(const QString& code)
    {
        texts.setLanguage(code);
    }
    QTemporaryDir folder;
    PreferencesStore store{folder.path() + "/preferences.json"};
    AppSettings settings{store};
    LanguageManager texts{settings, ":/strings", [] { return QStringList{"en-US"}; }};
};

// A text that leaves its number out speaks of one count alone ("A closed
// Pelloquin could not be read" is one capture, never 21): in every
// language, such a text stands for one number only, unless it is the
// language's plural for any count (the key's own text).
TEST(StringTables, ACountedTextWithoutItsNumberStandsForOneNumberOnly)
{
    for (const QString& path : tablePaths()) {
        const QString code = codeOf(path);
        const QJsonObject table = loadTable(path);
        ShippedLanguage language(code);
        for (const QString& key : countedKeys) {
            const QString plural = table.value(key).toString();
            QHash<QString, QList<qint64>> numberless;  // text -> the counts it is given for
            for (qint64 count = 0; count <= 1000; ++count) {
                const QString text = language.texts.counted(key, count);
                if (!text.contains(QString::number(count)))
                    numberless[text] << count;
            }
            for (auto it = numberless.begin(); it != numberless.end(); ++it) {
                if (it.key() == plural || it->size() == 1)
                    continue;
                QStringList counts;
                for (qint64 count : it->mid(0, 4))
                    counts << QString::number(count);
                ADD_FAILURE() << code.toStdString() << " " << key.toStdString() << " says \"" << it.key().toStdString()
                              << "\" without its number for " << counts.join(", ").toStdString() << "...";
            }
        }
    }
}

// Russian and Arabic, whose forms turn most often, read right at the counts
// where their rules turn.
TEST(StringTables, RussianAndArabicCountsReadAsTheirReadersExpect)
{
    const qint64 counts[] = {0, 1, 2, 3, 5, 11, 21, 22, 101};
    const struct {
        const char* code;
        const char* key;
        std::vector<const char*> texts;  // one per count above
    } cases[] = {
        {"ru", "notification_unreadable_captures_title",
         {"Не удалось прочитать закрытые снимки Pelloquin", "Не удалось прочитать закрытый снимок Pelloquin",
          "Не удалось прочитать закрытые снимки Pelloquin", "Не удалось прочитать закрытые снимки Pelloquin",
          "Не удалось прочитать закрытые снимки Pelloquin", "Не удалось прочитать закрытые снимки Pelloquin",
          "Не удалось прочитать закрытые снимки Pelloquin", "Не удалось прочитать закрытые снимки Pelloquin",
          "Не удалось прочитать закрытые снимки Pelloquin"}},
        {"ru", "notification_unreadable_captures_count",
         {"Не удалось прочитать 0 закрытых снимков Pelloquin.", "Не удалось прочитать 1 закрытый снимок Pelloquin.",
          "Не удалось прочитать 2 закрытых снимка Pelloquin.", "Не удалось прочитать 3 закрытых снимка Pelloquin.",
          "Не удалось прочитать 5 закрытых снимков Pelloquin.", "Не удалось прочитать 11 закрытых снимков Pelloquin.",
          "Не удалось прочитать 21 закрытый снимок Pelloquin.", "Не удалось прочитать 22 закрытых снимка Pelloquin.",
          "Не удалось прочитать 101 закрытый снимок Pelloquin."}},
        {"ru", "menu.seconds",
         {"0 секунд", "1 секунда", "2 секунды", "3 секунды", "5 секунд", "11 секунд", "21 секунда", "22 секунды",
          "101 секунда"}},
        {"ru", "file_size_bytes",
         {"0 байт", "1 байт", "2 байта", "3 байта", "5 байт", "11 байт", "21 байт", "22 байта", "101 байт"}},
        {"ar", "notification_unreadable_captures_title",
         {"تعذّرت قراءة لقطات Pelloquin مغلقة", "تعذّرت قراءة لقطة Pelloquin مغلقة", "تعذّرت قراءة لقطتَي Pelloquin مغلقتين",
          "تعذّرت قراءة لقطات Pelloquin مغلقة", "تعذّرت قراءة لقطات Pelloquin مغلقة", "تعذّرت قراءة لقطات Pelloquin مغلقة",
          "تعذّرت قراءة لقطات Pelloquin مغلقة", "تعذّرت قراءة لقطات Pelloquin مغلقة", "تعذّرت قراءة لقطات Pelloquin مغلقة"}},
        {"ar", "notification_unreadable_captures_count",
         {"لم تتعذّر قراءة أي لقطة Pelloquin مغلقة.", "تعذّرت قراءة لقطة Pelloquin مغلقة واحدة.",
          "تعذّرت قراءة لقطتَي Pelloquin مغلقتين.", "تعذّرت قراءة 3 لقطات Pelloquin مغلقة.", "تعذّرت قراءة 5 لقطات Pelloquin مغلقة.",
          "تعذّرت قراءة 11 لقطة Pelloquin مغلقة.", "تعذّرت قراءة 21 لقطة Pelloquin مغلقة.", "تعذّرت قراءة 22 لقطة Pelloquin مغلقة.",
          "تعذّرت قراءة 101 لقطة Pelloquin مغلقة."}},
        {"ar", "menu.seconds",
         {"0 ثانية", "ثانية واحدة", "ثانيتان", "3 ثوانٍ", "5 ثوانٍ", "11 ثانية", "21 ثانية", "22 ثانية", "101 ثانية"}},
        {"ar", "file_size_bytes",
         {"0 بايت", "بايت واحد", "بايتان", "3 بايتات", "5 بايتات", "11 بايت", "21 بايت", "22 بايت", "101 بايت"}},
    };
    for (const auto& row : cases) {
        ShippedLanguage language(row.code);
        ASSERT_EQ(row.texts.size(), std::size(counts)) << row.code << " " << row.key;
        for (std::size_t i = 0; i < std::size(counts); ++i)
            EXPECT_EQ(language.texts.counted(row.key, counts[i]), QString::fromUtf8(row.texts[i]))
                << row.code << " " << row.key << " " << counts[i];
    }
}

// Each language writes a percentage, a colon and a sentence's end one way
// wherever it appears: French puts a no-break space before ":", "?", "!" and
// ";"; Chinese and Japanese use the full-width colon; Hindi ends a sentence
// with "।" and joins words with a hyphen, never a dash. A percentage is
// written only by "format_percent", the locale's own pattern.
TEST(StringTables, EachLanguageKeepsOneConventionForPercentagesColonsAndSentenceEnds)
{
    const std::map<QString, QString> percent = {
        {"en", "%1%"}, {"de", "%1\u00A0%"}, {"fr", "%1\u00A0%"}, {"es", "%1\u00A0%"}, {"pt", "%1%"},
        {"ru", "%1\u00A0%"}, {"ar", "%1%"}, {"hi", "%1%"}, {"ja", "%1%"}, {"zh-Hans", "%1%"},
    };
    // Where a mark is written as the language does not ("link scheme:" aside).
    const std::map<QString, QRegularExpression> faults = {
        {"fr", QRegularExpression("(?<!pelloquin)(?<![\\x{00A0}\\x{202F}])[:?!;](?!//)")},
        {"ja", QRegularExpression("(?<!pelloquin):(?!//)")},
        {"zh-Hans", QRegularExpression("(?<!pelloquin):(?!//)")},
        {"hi", QRegularExpression("[\\x{0900}-\\x{097F}\\d]\\.(\\s|$)|\\p{L}[\\x{2012}-\\x{2015}]\\p{L}")},
    };
    static const QRegularExpression handMadePercent("(\\d|%\\d)\\s?%(?!\\d)");
    for (const QString& path : tablePaths()) {
        const QString code = codeOf(path);
        const QJsonObject table = loadTable(path);
        ASSERT_TRUE(percent.count(code)) << code.toStdString();
        EXPECT_EQ(table.value("format_percent").toString(), percent.at(code)) << code.toStdString();
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QString text = it.value().toString();
            const std::string where = code.toStdString() + " " + it.key().toStdString() + ": " + text.toStdString();
            if (it.key() != "format_percent")
                EXPECT_FALSE(handMadePercent.match(text).hasMatch()) << where;
            const auto fault = faults.find(code);
            if (fault != faults.end())
                EXPECT_FALSE(fault->second.match(text).hasMatch()) << where;
        }
    }
}

// Quotation marks and apostrophes as each language's typesetting has them:
// French guillemets hold their words with no-break spaces, so a line never
// breaks after "«"; a table writes its apostrophe one way throughout.
TEST(StringTables, QuotesHoldTheirWordsAndEachTableKeepsOneApostrophe)
{
    static const QRegularExpression straight("\\p{L}'\\p{L}");
    static const QRegularExpression curly("\\p{L}\u2019\\p{L}");
    static const QRegularExpression looseGuillemet("«(?![\u00A0\u202F])|(?<![\u00A0\u202F])»");
    for (const QString& path : tablePaths()) {
        const QString code = codeOf(path);
        const QJsonObject table = loadTable(path);
        QStringList straightKeys, curlyKeys;
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QString text = it.value().toString();
            if (straight.match(text).hasMatch())
                straightKeys << it.key();
            if (curly.match(text).hasMatch())
                curlyKeys << it.key();
            if (code == "fr")
                EXPECT_FALSE(looseGuillemet.match(text).hasMatch()) << "fr " << it.key().toStdString() << ": " << text.toStdString();
        }
        EXPECT_TRUE(straightKeys.isEmpty() || curlyKeys.isEmpty())
            << code.toStdString() << " mixes apostrophes: ' in " << straightKeys.join(", ").toStdString() << "; \u2019 in "
            << curlyKeys.join(", ").toStdString();
    }
}

// In a right-to-left table a left-to-right term that ends in marks ("C++",
// the "pelloquin:" scheme) is closed by a left-to-right mark; without it the
// marks take the sentence's direction and move to the other end ("++C").
TEST(StringTables, LeftToRightTermsKeepTheirMarksInRightToLeftTexts)
{
    static const QRegularExpression openTerm("(\\b[A-Za-z][A-Za-z0-9]*(\\+\\+|#)|pelloquin:)(?!\\x{200E})");
    for (const char* code : {"ar"}) {
        const QJsonObject table = loadTable(QStringLiteral(":/strings/%1.json").arg(QLatin1String(code)));
        for (auto it = table.begin(); it != table.end(); ++it)
            EXPECT_FALSE(openTerm.match(it.value().toString()).hasMatch()) << code << " " << it.key().toStdString();
    }
}

// A desktop lays out a notification's title, a window's title or its own
// menu by the text's first letter: an Arabic text that opens with a Latin
// word ("Pelloquin is running") is set left to right there and reads out of
// order. Such a text opens in its own script, or with a right-to-left mark.
TEST(StringTables, RightToLeftTextsOpenInTheirOwnDirection)
{
    static const QRegularExpression placeholder("%\\d+");
    for (const char* code : {"ar"}) {
        const QJsonObject table = loadTable(QStringLiteral(":/strings/%1.json").arg(QLatin1String(code)));
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QString text = it.value().toString().remove(placeholder);
            const bool rightToLeftWords = std::any_of(text.begin(), text.end(), [](QChar c) { return c.direction() == QChar::DirAL; });
            const auto opening = std::find_if(text.begin(), text.end(), [](QChar c) {
                return c.direction() == QChar::DirL || c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
            });
            EXPECT_FALSE(rightToLeftWords && opening != text.end() && opening->direction() == QChar::DirL)
                << code << " " << it.key().toStdString() << " opens left to right: " << it.value().toString().toStdString();
        }
    }
}

// Hindi, Japanese and Chinese close every sentence with their own full stop,
// the last too, also after a file's path ("… %1 के रूप में रखा गया है।"); a
// text may end on a colon and what it leads to ("…：%1").
TEST(StringTables, EverySentenceEndsWithItsLanguagesFullStop)
{
    const std::map<QString, QString> stops = {{"hi", "।"}, {"ja", "。"}, {"zh-Hans", "。"}};
    static const QRegularExpression ends("([।。?？!！…]|[:：]\\s*(%\\d+)?)$");
    for (const auto& [code, stop] : stops) {
        const QJsonObject table = loadTable(":/strings/" + code + ".json");
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QString text = it.value().toString().trimmed();
            if (text.contains(stop))
                EXPECT_TRUE(ends.match(text).hasMatch())
                    << code.toStdString() << " " << it.key().toStdString() << " stops short: " << text.toStdString();
        }
    }
}

// The hand-written list above could fall behind the code: every literal in
// the sources that is shaped like a text key must be a key English knows.
TEST(StringTables, EveryKeyShapedLiteralInTheSourcesIsInTheEnglishTable)
{
    const QJsonObject english = loadTable(":/strings/en.json");
    // Literals of a key's shape that are not looked up in the tables.
    const QSet<QString> notKeys = {
        "crash_occurred",  // the crash marker's contents
    };
    static const QRegularExpression literal(
        "\"((?:accessibility|alert|app|btn|checkbox|click|color|company|crash|data|email|err|error|feature|format|"
        "label|legal|license|list|menu|msg|onboarding|perm|permission|report|section|settings|share|size|status|"
        "sticky|tab|theme|title|tool|tooltip|translation|welcome|zoom)[._][a-z][A-Za-z0-9_.]*)\"");
    int scanned = 0;
    for (QDirIterator it(TestEnvironment::sourceDir() + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        ++scanned;
        for (auto match = literal.globalMatch(text); match.hasNext();) {
            const QString key = match.next().captured(1);
            static const QRegularExpression fileNamePattern("\\.(json|txt|log|png|svg|html)$");
            if (!notKeys.contains(key) && !fileNamePattern.match(key).hasMatch()) {
                EXPECT_TRUE(english.contains(key)) << key.toStdString() << " in " << file.fileName().toStdString();
            }
        }
    }
    EXPECT_GT(scanned, 100) << "the sources were not found";
}

namespace {

// The string literals among the arguments of the call that opens at `open`
// (just past its "("), up to its closing parenthesis.
QStringList literalsInCall(const QString& source, qsizetype open)
{
    QStringList literals;
    int depth = 1;
    for (qsizetype i = open; i < source.size() && depth > 0; ++i) {
        const QChar c = source.at(i);
        if (c == '\'') {
            i += source.at(i + 1) == '\\' ? 3 : 2;
        } else if (c == '"') {
            QString literal;
            for (++i; i < source.size() && source.at(i) != '"'; ++i) {
                if (source.at(i) == '\\')
                    literal += source.at(i++);
                literal += source.at(i);
            }
            literals << literal;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
    }
    return literals;
}

}  // namespace

// Every text a user reads comes from the tables, in the user's language:
// a literal handed to a call that shows text (a title, a label, a menu item,
// a tooltip, an accessible name) is a table key, or not a text at all.
TEST(StringTables, NoTextAUserReadsIsWrittenInTheCode)
{
    const QJsonObject english = loadTable(":/strings/en.json");
    static const QRegularExpression call(
        "\\b(setText|setToolTip|setWindowTitle|setTitle|setPlaceholderText|setStatusTip|setAccessibleName|"
        "setAccessibleDescription|setInformativeText|setDetailedText|setWhatsThis|addAction|addMenu|setItemText|"
        "addItems|addTab|setTabText|setLabelText|setButtonText|showMessage|drawText|createLabel|createCheckbox|post|"
        "QLabel|QPushButton|QCheckBox|QRadioButton|QAction|QMenu|QToolButton|QGroupBox)\\s*\\(");
    // Literals that are not texts: symbol and icon names, selectors, keys
    // of objects ("doc.on.doc", "toggleGhostMode:", "x").
    static const QRegularExpression identifier("^[a-z][A-Za-z0-9_.]*:?$");
    const QSet<QString> notTexts = {
        // The program's name, the same in every language.
        "Pelloquin",
        // Titles of windows no window manager shows (they bypass it); tests
        // and desktop tools find them by these names.
        "Pelloquin countdown", "Pelloquin countdown frame", "Pelloquin selection", "Pelloquin selection size",
        "Pelloquin frozen screen",
    };
    int scanned = 0;
    for (QDirIterator it(TestEnvironment::sourceDir() + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        ++scanned;
        for (auto match = call.globalMatch(source); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            for (const QString& literal : literalsInCall(source, found.capturedEnd())) {
                static const QRegularExpression letter("\\p{L}");
                if (!letter.match(literal).hasMatch() || identifier.match(literal).hasMatch() || notTexts.contains(literal) ||
                    english.contains(literal))
                    continue;
                const int line = source.left(found.capturedStart()).count('\n') + 1;
                ADD_FAILURE() << "\"" << literal.toStdString() << "\" is shown from the code, not the tables, in "
                              << QFileInfo(file.fileName()).fileName().toStdString() << ":" << line << " ("
                              << found.captured(1).toStdString() << ")";
            }
        }
    }
    EXPECT_GT(scanned, 100) << "the sources were not found";
}

// Tables in a script other than Latin hold no text left in English: only
// names, abbreviations and formats that read the same in every language.
TEST(StringTables, NoEnglishIsLeftInTablesOfOtherScripts)
{
    const QSet<QString> sameEverywhere = {"app_name", "company_name", "label_copyright_format", "label_hex", "label_hsl",
                                          "label_rgb", "label_x_axis", "label_y_axis", "ok"};
    static const QRegularExpression latinWord("[A-Za-z]{2,}");
    for (const char* code : {"ar", "hi", "ja", "ru", "zh-Hans"}) {
        const QJsonObject table = loadTable(QStringLiteral(":/strings/%1.json").arg(QLatin1String(code)));
        for (auto it = table.begin(); it != table.end(); ++it) {
            QString text = it.value().toString();
            text.remove(QStringLiteral("Pelloquin")).remove(QStringLiteral("MorrowFell"));
            static const QRegularExpression ownLetter("[^\\x00-\\x7F\\x{00A0}-\\x{024F}\\x{2000}-\\x{206F}]");
            if (sameEverywhere.contains(it.key()) || ownLetter.match(text).hasMatch() || !latinWord.match(text).hasMatch())
                continue;
            ADD_FAILURE() << code << " " << it.key().toStdString() << " is still in English: " << it.value().toString().toStdString();
        }
    }
}
