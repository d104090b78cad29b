/*
 * Forwards the tray item's calls to one StatusNotifierService, made in the constructor, and passes
 * its menu requests on as the item's own signal.
 */
#include "Platform/StatusNotifierItem.h"

#include "Platform/StatusNotifierService.h"

bool StatusNotifierItem::isHostAvailable()
{
    return StatusNotifierService::isHostAvailable();
}

StatusNotifierItem::StatusNotifierItem(const QIcon& icon, const QString& title, QObject* parent)
    : QObject(parent)
    , service_(new StatusNotifierService(icon, title, this))
{
    connect(service_, &StatusNotifierService::menuRequested, this, &StatusNotifierItem::menuRequested);
}

// The service is a child of this object, so QObject's destructor deletes it.
StatusNotifierItem::~StatusNotifierItem() = default;

bool StatusNotifierItem::show()
{
    return service_->show();
}

void StatusNotifierItem::setMenu(QMenu* menu)
{
    service_->setMenu(menu);
}

void StatusNotifierItem::setToolTip(const QString& text)
{
    service_->setToolTip(text);
}
