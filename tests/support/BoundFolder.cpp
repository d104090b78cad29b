/*
 * Binds a folder onto a temporary one when constructed and detaches it when destroyed, both
 * through OwnMountNamespace::withMountRight. The constructor gathers a reason against the binding
 * in one string; mounted_ is set only if that stays empty, and the destructor acts only then.
 */
#include "support/BoundFolder.h"

#include "support/OwnMountNamespace.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

BoundFolder::BoundFolder(const QString& folder)
{
    std::string why = OwnMountNamespace::refused();
    const QByteArray from = QFile::encodeName(folder);
    const QByteArray onto = QFile::encodeName(place_.path());
    // A missing temporary folder replaces an earlier refusal as the reason, and mount() is tried
    // only when neither stands in the way.
    if (!place_.isValid())
        why = "no temporary folder to bind onto";
    else if (why.empty() && OwnMountNamespace::withMountRight([&] { return ::mount(from.constData(), onto.constData(), nullptr, MS_BIND, nullptr); }) != 0)
        why = std::string("cannot bind ") + from.constData() + " (" + std::strerror(errno) + ")";
    mounted_ = why.empty();
    if (!mounted_)
        ADD_FAILURE() << "no bound folder to test with: " << why;
}

BoundFolder::~BoundFolder()
{
    if (mounted_) {
        const QByteArray onto = QFile::encodeName(place_.path());
        // Never emptied through the binding, should it stay.
        if (OwnMountNamespace::withMountRight([&] { return ::umount2(onto.constData(), MNT_DETACH); }) != 0)
            place_.setAutoRemove(false);
    }
}
