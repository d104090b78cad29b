#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The help, privacy and terms pages that ship with the program as plain
// files, so a browser can show them without a network. A build keeps them in
// "Support" beside the program; an installed program in share/pelloquin.
namespace SupportPages {

// The folders searched, in order: beside the program, then the installed
// data folder.
QStringList defaultRoots();

// The first of root/name and root/Support/name, root by root, that is a
// readable file; `name` is a plain file name (no folders).
std::optional<QString> locate(const QString& name, const QStringList& roots = defaultRoots());

}  // namespace SupportPages
