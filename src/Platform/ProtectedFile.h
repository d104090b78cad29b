#pragma once

#include <QString>

#include <functional>
#include <optional>

// Whether a file was put in place by the administrator: it and every folder
// above it belong to root and cannot be written by any other account (a
// shared folder such as /tmp counts when only its entries' owners may rename
// them, the sticky bit). An ordinary account can then neither change the file
// nor swap in one of its own.
class ProtectedFile {
public:
    // The account that owns the entry at `path`, a link itself rather than
    // what it points to. Tests stand in other owners here, so no root-owned
    // files are needed to try both sides.
    using OwnerLookup = std::function<unsigned(const QString& path)>;
    static unsigned ownerOf(const QString& path);

    explicit ProtectedFile(OwnerLookup ownerOf = &ProtectedFile::ownerOf);

    // Nothing when `path` (links not followed) and its folders up to / are
    // the administrator's; otherwise which of them is not, for the log.
    std::optional<QString> whyNotProtected(const QString& path) const;

private:
    OwnerLookup ownerOf_;
};
