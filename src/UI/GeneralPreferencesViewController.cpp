/*
 * Builds the general settings form and carries what the user changes in it to the settings store,
 * the folder bookmark or the delegate. Construction runs setupUI, which creates the controls from
 * the stored values, lays them out and then calls updateLocalizedStrings to give them their
 * wording; that method can run again later without rebuilding the form. User actions arrive
 * through signals that programmatic changes do not raise, so filling or relabelling a control
 * writes nothing back. The folder chooser is the one part that comes and goes: a guarded pointer
 * tracks it while it is open.
 */
#include "UI/GeneralPreferencesViewController.h"

#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/FileDialogFit.h"
#include "Platform/LocalizedFileModel.h"
#include "UI/PathControl.h"
#include "UI/PreferencesWindowDelegate.h"
#include "Utilities/SecurityScopedBookmarkManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The base class takes the pane's size, 450 by 280. Both pointers are stored before setupUI runs,
// because the launch checkbox already reads its state through loginItem_ there.
GeneralPreferencesViewController::GeneralPreferencesViewController(PreferencesWindowDelegate* delegate, LoginItem* loginItem,
                                                                   QWidget* parent)
    : PreferencePane(QSize(450, 280), parent)
    , delegate_(delegate)
    , loginItem_(loginItem)
{
    setObjectName(QStringLiteral("GeneralPane"));
    setupUI();
}

void GeneralPreferencesViewController::setupUI()
{
    AppSettings& settings = AppSettings::shared();
    pathControl_ = createPathControl();
    // The labels start empty; updateLocalizedStrings at the end of this method gives them their
    // text, so a new label needs a row in its table as well.
    languageLabel_ = createLabel({});
    launchLabel_ = createLabel({});
    autoSaveLabel_ = createLabel({});
    freezeScreenLabel_ = createLabel({});
    locationLabel_ = createLabel({});
    formatLabel_ = createLabel({});
    notificationsLabel_ = createLabel({});

    changeButton_ = new QPushButton(text("btn_change"), this);
    changeButton_->setObjectName(QStringLiteral("changeButton"));
    connect(changeButton_, &QPushButton::clicked, this, &GeneralPreferencesViewController::changeLocation);

    launchCheckbox_ = new QCheckBox(text("checkbox_launch_login"), this);
    launchCheckbox_->setObjectName(QStringLiteral("launchCheckbox"));
    // clicked comes from the user's action and not from setChecked, so setting the initial state
    // on the next line cannot register or remove the autostart entry.
    connect(launchCheckbox_, &QCheckBox::clicked, this, &GeneralPreferencesViewController::launchAtLoginToggled);
    configureLaunchAtLoginCheckbox();

    autoSaveCheckbox_ = createCheckbox({}, toString(AppPreferenceKey::autoSaveEnabled));
    // A setting that was never stored is written as false before the checkbox bound to the same
    // key is created, so the key holds a value by then.
    if (!settings.object(AppPreferenceKey::freezeScreenOnInstant).isValid())
        settings.set(false, AppPreferenceKey::freezeScreenOnInstant);
    freezeScreenCheckbox_ = createCheckbox(text("checkbox_freeze_screen"), toString(AppPreferenceKey::freezeScreenOnInstant));
    soundsCheckbox_ = createCheckbox({}, toString(AppPreferenceKey::playSounds));
    autoCopyCheckbox_ = createCheckbox(text("checkbox_auto_copy"), toString(AppPreferenceKey::autoCopyEnabled));

    showDockCheckbox_ = new QCheckBox(text("checkbox_show_dock"), this);
    showDockCheckbox_->setObjectName(QStringLiteral("showDockCheckbox"));
    showDockCheckbox_->setChecked(settings.showInDock());
    // As with the launch checkbox, clicked leaves the setChecked call above without effect on the
    // application.
    connect(showDockCheckbox_, &QCheckBox::clicked, this, &GeneralPreferencesViewController::showInDockToggled);

    behaviorLabel_ = createLabel({});
    auto* behaviorStack = new QVBoxLayout();
    behaviorStack->setSpacing(4);
    behaviorStack->addWidget(autoCopyCheckbox_);
    behaviorStack->addWidget(showDockCheckbox_);

    formatPopup_ = createFormatDropdown();
    languagePopup_ = createLanguageDropdown();

    auto* folderStack = new QHBoxLayout();
    folderStack->setSpacing(8);
    // Stretch 1 gives the path the spare width in the row, while the button keeps its own size.
    folderStack->addWidget(pathControl_, 1);
    folderStack->addWidget(changeButton_);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // Puts a label right-aligned in column 0 and its control left-aligned in column 1. Rows 3 and
    // 7 are added by hand because their right-hand side is a layout, not a single widget.
    const auto row = [grid](int index, QLabel* label, QWidget* control) {
        grid->addWidget(label, index, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, index, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };
    row(0, languageLabel_, languagePopup_);
    row(1, launchLabel_, launchCheckbox_);
    row(2, autoSaveLabel_, autoSaveCheckbox_);
    grid->addWidget(locationLabel_, 3, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addLayout(folderStack, 3, 1);
    row(4, formatLabel_, formatPopup_);
    row(5, freezeScreenLabel_, freezeScreenCheckbox_);
    row(6, notificationsLabel_, soundsCheckbox_);
    // Aligned to the top so that the label stands beside the first of the two stacked checkboxes
    // rather than between them.
    grid->addWidget(behaviorLabel_, 7, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addLayout(behaviorStack, 7, 1, Qt::AlignLeft);

    layOutCentred(grid);

    // Follows the grid from top to bottom, so a control moved to another row should move in this
    // list too.
    chainTabOrder({languagePopup_, launchCheckbox_, autoSaveCheckbox_, changeButton_, formatPopup_, freezeScreenCheckbox_,
                   soundsCheckbox_, autoCopyCheckbox_, showDockCheckbox_});
    // Must come last: it dereferences the labels, buttons and pop-ups without checking them, so
    // they all have to exist by now.
    updateLocalizedStrings();
}

void GeneralPreferencesViewController::updateLocalizedStrings()
{
    // The table is rebuilt on each call from the current member pointers. A null tooltip, as for
    // the behaviour label, means the label gets none.
    const struct {
        QLabel* label;
        const char* key;
        const char* tooltip;
    } labels[] = {
        {languageLabel_, "label_language", "settings.language.tooltip"},
        {launchLabel_, "label_launch_behavior", "settings.launch.tooltip"},
        {autoSaveLabel_, "label_autosave", "settings.autoSave.tooltip"},
        {locationLabel_, "label_autosave_location", "settings.location.tooltip"},
        {formatLabel_, "label_autosave_format", "settings.format.tooltip"},
        {freezeScreenLabel_, "label_capture", "settings.freezeScreen.tooltip"},
        {notificationsLabel_, "label_notifications", "settings.notifications.tooltip"},
        {behaviorLabel_, "label_behavior", nullptr},
    };
    for (const auto& row : labels) {
        row.label->setText(labelText(row.key));
        if (row.tooltip)
            row.label->setToolTip(text(row.tooltip));
    }

    // QAbstractButton is the common base of the checkboxes and the push button, so one loop serves
    // both. Texts given at creation are replaced here: the Change button is built with btn_change
    // and ends up showing btn_change_ellipsis.
    const struct {
        QAbstractButton* button;
        const char* key;
        const char* tooltip;
    } buttons[] = {
        {launchCheckbox_, "checkbox_launch_login", "settings.launchCheckbox.tooltip"},
        {autoSaveCheckbox_, "checkbox_autosave", "settings.autoSaveCheckbox.tooltip"},
        {changeButton_, "btn_change_ellipsis", "settings.changeButton.tooltip"},
        {freezeScreenCheckbox_, "checkbox_freeze_screen", "settings.freezeScreenCheckbox.tooltip"},
        {soundsCheckbox_, "checkbox_play_sounds", "settings.soundsCheckbox.tooltip"},
        {autoCopyCheckbox_, "checkbox_auto_copy", "settings.autoCopyCheckbox.tooltip"},
        {showDockCheckbox_, "checkbox_show_dock", "settings.showDockCheckbox.tooltip"},
    };
    for (const auto& row : buttons) {
        row.button->setText(text(row.key));
        row.button->setToolTip(text(row.tooltip));
    }

    languagePopup_->setToolTip(text("settings.languagePopup.tooltip"));
    formatPopup_->setToolTip(text("settings.formatPopup.tooltip"));
    // The folder goes on a second line of the tooltip; folderChosen composes the same text and has
    // to stay in step with this.
    if (pathControl_)
        pathControl_->setToolTip(text("settings.pathControl.tooltip") + QLatin1Char('\n') + pathControl_->path());
    // The order carries meaning: formatChanged reads index 0 as PNG and index 1 as JPG, and
    // createFormatDropdown selects by the same positions.
    replaceItems(formatPopup_, {text("format_png_default"), text("format_jpg_compact")});
    // An open chooser is retitled as well; the guarded pointer is null once the chooser has been
    // deleted.
    if (folderChooser_)
        folderChooser_->setWindowTitle(text("title_select_location"));
    // Texts differ in length between languages, so the parent layout is told that the size hint
    // may have changed.
    updateGeometry();
}

PathControl* GeneralPreferencesViewController::createPathControl()
{
    auto* control = new PathControl(this);
    control->setObjectName(QStringLiteral("pathControl"));
    control->setPath(SecurityScopedBookmarkManager::shared().resolvedAutoSaveURL());
    return control;
}

QComboBox* GeneralPreferencesViewController::createFormatDropdown()
{
    auto* popup = new QComboBox(this);
    popup->setObjectName(toString(AppPreferenceKey::autoSaveFormat));
    popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    popup->addItems({text("format_png_default"), text("format_jpg_compact")});
    // Only the exact value "jpg" selects the second entry; any other stored value shows as PNG.
    popup->setCurrentIndex(AppSettings::shared().autoSaveFormat() == QLatin1String("jpg") ? 1 : 0);
    // activated fires for a user's choice only, so neither the selection above nor refilling the
    // list on a language change writes the setting.
    connect(popup, &QComboBox::activated, this, &GeneralPreferencesViewController::formatChanged);
    return popup;
}

void GeneralPreferencesViewController::formatChanged(int index)
{
    AppSettings::shared().setAutoSaveFormat(index == 1 ? QStringLiteral("jpg") : QStringLiteral("png"));
}

// The chooser is window-modal on the settings window, so the rest of the
// program stays usable while it is open; a second press of Change brings the
// open chooser forward instead of stacking another.
void GeneralPreferencesViewController::changeLocation()
{
    if (folderChooser_) {
        folderChooser_->raise();
        folderChooser_->activateWindow();
        return;
    }
    auto* chooser = new QFileDialog(window(), text("title_select_location"), pathControl_->path());
    chooser->setObjectName(QStringLiteral("folderChooser"));
    // Closing deletes the dialog, which clears folderChooser_, so the next press of Change builds
    // a fresh one that starts at the folder then shown.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own chooser, as the save dialog is: its list writes dates and
    // names kinds in the program's language, not the desktop's.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    // Comes after the native dialog is ruled out, as does the lookup of lookInCombo below, which
    // is a widget of Qt's own chooser.
    LocalizedFileModel::install(chooser, LanguageManager::shared().locale());
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    // Paths read left to right in every language ("/home/ana", never "home/ana/").
    if (auto* folders = chooser->findChild<QWidget*>(QStringLiteral("lookInCombo")))
        folders->setLayoutDirection(Qt::LeftToRight);
    chooser->setWindowModality(Qt::WindowModal);
    // The settings window floats above ordinary windows; its chooser must too.
    chooser->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The window flag above has to be set before the chooser is shown, since changing flags on a
    // visible window hides it.
    FileDialogFit::fit(chooser);
    folderChooser_ = chooser;
    // The chooser's parent is the settings window, not this pane, so it could outlive the pane.
    // The connection's context object and this guarded pointer both keep folderChosen from running
    // on a deleted pane.
    QPointer<GeneralPreferencesViewController> self(this);
    connect(chooser, &QFileDialog::fileSelected, this, [self](const QString& folder) {
        if (self)
            self->folderChosen(folder);
    });
    // Return can accept the chooser while its path-completion list is still
    // open; that list holds the keyboard grab and would keep it after the
    // chooser has gone, so every key to the settings window is lost. It goes
    // with the chooser.
    connect(chooser, &QDialog::finished, this, [] {
        // Closing one pop-up can leave another active beneath it, hence the loop; the limit of
        // four keeps a pop-up that refuses to close from holding the program here.
        for (int i = 0; i < 4; ++i) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup)
                break;
            popup->close();
        }
    });
    // Returns at once, unlike exec; the result arrives later through fileSelected, and a cancelled
    // chooser changes nothing.
    chooser->open();
}

void GeneralPreferencesViewController::folderChosen(const QString& folder)
{
    if (folder.isEmpty())
        return;
    // The location is stored first, then the path and its tooltip are brought up to date, because
    // the tooltip is otherwise rebuilt only on relabelling.
    SecurityScopedBookmarkManager::shared().setAutoSaveLocation(folder);
    pathControl_->setPath(folder);
    pathControl_->setToolTip(text("settings.pathControl.tooltip") + QLatin1Char('\n') + folder);
    Logger::shared().info(QStringLiteral("Auto-save folder changed to: ") + folder);
}

// The one place the Dock switch reaches the application: the controller
// stores the preference and shows or hides the taskbar window.
void GeneralPreferencesViewController::showInDockToggled(bool wanted)
{
    AppSettings& settings = AppSettings::shared();
    // A value equal to the stored one ends here, so the delegate hears of real changes only.
    if (wanted == settings.showInDock())
        return;
    if (delegate_) {
        delegate_->preferencesDidToggleShowInDock(wanted);
        return;
    }
    // Reached only without a delegate: the preference is kept, but nothing here applies it to the
    // running application.
    settings.setShowInDock(wanted);
}
