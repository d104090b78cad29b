#include "UI/GeneralPreferencesViewController.h"

#include "Core/Logger.h"
#include "Platform/LoginItem.h"

#include <QCheckBox>

LoginItem& GeneralPreferencesViewController::loginItem() const
{
    return loginItem_ ? *loginItem_ : LoginItem::shared();
}

// Read once, when the pane is built: the autostart entry is the only record.
void GeneralPreferencesViewController::configureLaunchAtLoginCheckbox()
{
    launchCheckbox_->setChecked(loginItem().isEnabled());
    launchCheckbox_->setEnabled(true);
}

void GeneralPreferencesViewController::launchAtLoginToggled(bool wanted)
{
    const Result<QString> done = wanted ? loginItem().registerEntry() : loginItem().unregisterEntry();
    if (done) {
        Logger::shared().info(wanted ? QStringLiteral("Launch at Login: Registered") : QStringLiteral("Launch at Login: Unregistered"));
        return;
    }
    Logger::shared().error(QStringLiteral("Launch at Login failed: ") + done.error());
    // The box springs back to what is really set up.
    const QSignalBlocker quiet(launchCheckbox_);
    launchCheckbox_->setChecked(!wanted);
}
