/*
 * Shows two permissions as grid rows, each with a caption, a coloured status and a button.
 * refreshPermissionsStatuses() is the one place where the statuses are read and shown; building,
 * showing, activation, a language change and the return from a button all lead to it. It also puts
 * the settings window back on top, so a button's handler lowers the window first, then calls the
 * permission manager, and refreshes last.
 */
#include "UI/PermissionsPreferencesViewController.h"

#include "Utilities/PermissionManager.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

PermissionsPreferencesViewController::PermissionsPreferencesViewController(PermissionManager* permissions, QWidget* parent)
    : PreferencePane(QSize(450, 180), parent)
    , permissions_(permissions)
{
    setObjectName(QStringLiteral("PermissionsPane"));
    setupUI();
    // The user may have changed a permission in another program, so coming back to this one asks
    // again. With the pane as context, the connection ends when the pane is destroyed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshPermissionsStatuses();
    });
}

PermissionManager& PermissionsPreferencesViewController::permissions() const
{
    // The pointer is only borrowed: a manager passed in must outlive the pane.
    return permissions_ ? *permissions_ : PermissionManager::shared();
}

void PermissionsPreferencesViewController::setupUI()
{
    screenRecordingLabel_ = createLabel(labelText("perm_screen_recording"));
    screenRecordingStatusLabel_ = createStatusLabel();
    screenRecordingStatusLabel_->setObjectName(QStringLiteral("screenRecordingStatus"));
    screenRecordingButton_ = new QPushButton(text("btn_open_settings"), this);
    screenRecordingButton_->setObjectName(QStringLiteral("screenRecordingButton"));
    connect(screenRecordingButton_, &QPushButton::clicked, this, &PermissionsPreferencesViewController::openScreenRecordingSettings);

    accessibilityLabel_ = createLabel(labelText("perm_accessibility"));
    accessibilityStatusLabel_ = createStatusLabel();
    accessibilityStatusLabel_->setObjectName(QStringLiteral("accessibilityStatus"));
    accessibilityButton_ = new QPushButton(text("btn_open_settings"), this);
    accessibilityButton_->setObjectName(QStringLiteral("accessibilityButton"));
    connect(accessibilityButton_, &QPushButton::clicked, this, &PermissionsPreferencesViewController::openAccessibilitySettings);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    const QList<QList<QWidget*>> rows = {{screenRecordingLabel_, screenRecordingStatusLabel_, screenRecordingButton_},
                                         {accessibilityLabel_, accessibilityStatusLabel_, accessibilityButton_}};
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < 3; ++column)
            grid->addWidget(rows[row][column], row, column, (column == 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);

    layOutCentred(grid, QMargins(20, 30, 20, 20));

    chainTabOrder({screenRecordingButton_, accessibilityButton_});
    // The labels and buttons must all exist by now, since both calls write to them without a
    // check.
    updateLocalizedStrings();
    refreshPermissionsStatuses();
}

QLabel* PermissionsPreferencesViewController::createStatusLabel()
{
    auto* label = new QLabel(this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

void PermissionsPreferencesViewController::updateLocalizedStrings()
{
    screenRecordingLabel_->setText(labelText("perm_screen_recording"));
    accessibilityLabel_->setText(labelText("perm_accessibility"));
    screenRecordingButton_->setText(text("btn_open_settings"));
    accessibilityButton_->setText(text("btn_open_settings"));
    // The status words are translated too, and only a refresh writes them.
    refreshPermissionsStatuses();
    updateGeometry();
}

void PermissionsPreferencesViewController::showEvent(QShowEvent* event)
{
    PreferencePane::showEvent(event);
    refreshPermissionsStatuses();
}

void PermissionsPreferencesViewController::refreshPermissionsStatuses()
{
    setWindowFloating(true);
    showStatus(screenRecordingStatusLabel_, permissions().hasScreenRecordingPermission());
    showStatus(accessibilityStatusLabel_, permissions().hasAccessibilityPermission());
}

void PermissionsPreferencesViewController::showStatus(QLabel* label, bool granted)
{
    label->setText(text(granted ? "perm_granted" : "perm_denied"));
    // Works on a copy of the label's palette so that its other colours stay; green means granted,
    // red not granted.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, granted ? QColor(0x1e, 0x8e, 0x3e) : QColor(0xd9, 0x30, 0x25));
    label->setPalette(palette);
}

// The settings window floats above ordinary windows; where it sends the user
// elsewhere it steps down to an ordinary window until the next refresh.
void PermissionsPreferencesViewController::setWindowFloating(bool floating)
{
    // A pane that is its own window is left alone, and a window not yet shown may have no native
    // handle; either can be the case when setupUI() makes its first refresh.
    QWidget* top = window();
    if (top == this || !top->windowHandle())
        return;
    // Refreshes come often, so a window already in the wanted state keeps its flags untouched.
    if (top->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint) == floating)
        return;
    top->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, floating);
}

// On this desktop there is nothing to grant: the permission manager says so
// to the user. Once it returns the user is back, so the pane refreshes.
void PermissionsPreferencesViewController::openScreenRecordingSettings()
{
    // Lowered before the call so that the settings window does not cover what the user is sent to;
    // a refresh in between would raise it again.
    setWindowFloating(false);
    permissions().openScreenRecordingSettings();
    refreshPermissionsStatuses();
}

void PermissionsPreferencesViewController::openAccessibilitySettings()
{
    setWindowFloating(false);
    permissions().openAccessibilitySettings();
    // Besides the statuses, this restores the floating flag cleared at the start.
    refreshPermissionsStatuses();
}
