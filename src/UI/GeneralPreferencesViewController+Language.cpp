#include "UI/GeneralPreferencesViewController.h"

#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/Alert.h"
#include "UI/PreferencesWindowDelegate.h"

#include <QComboBox>

// The names stay as they are in every language: each names itself.
QComboBox* GeneralPreferencesViewController::createLanguageDropdown()
{
    LanguageManager& languages = LanguageManager::shared();
    auto* popup = new QComboBox(this);
    popup->setObjectName(QStringLiteral("languagePopup"));
    popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const QString current = languages.currentLanguageCode();
    int selected = -1;
    for (const LanguageManager::Language& language : languages.availableLanguages()) {
        popup->addItem(language.name, language.code);
        if (selected < 0 && language.code == current)
            selected = popup->count() - 1;
    }
    if (selected >= 0)
        popup->setCurrentIndex(selected);
    // activated, not currentIndexChanged: choosing the language already in
    // use still switches and still asks.
    connect(popup, &QComboBox::activated, this, &GeneralPreferencesViewController::languageChanged);
    return popup;
}

void GeneralPreferencesViewController::languageChanged(int index)
{
    const QString code = languagePopup_->itemData(index).toString();
    if (code.isEmpty())
        return;
    LanguageManager::shared().setLanguage(code);
    askToRestart();
}

// Every window has relabelled by now, so the question is in the new language.
// The restart itself happens only once the quit is certain: the application
// asks about unsaved captures first, and a cancelled quit starts nothing.
void GeneralPreferencesViewController::askToRestart()
{
    Alert::Request question;
    question.style = Alert::Style::Informational;
    question.messageText = textOr("settings.language.restart.title", QStringLiteral("Restart Required"));
    question.informativeText = textOr("settings.language.restart.message",
                                      QStringLiteral("To fully apply the language change to system menus, please restart Pelloquin."));
    question.buttons = {textOr("btn_restart_now", QStringLiteral("Restart Now")), textOr("btn_later", QStringLiteral("Later"))};
    if (Alert::shared().run(question) != 0)
        return;
    if (!delegate_) {
        Logger::shared().warning(QStringLiteral("Restart requested, but nothing can restart the program from here"));
        return;
    }
    delegate_->preferencesDidRequestRestart();
}
