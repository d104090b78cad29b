#pragma once

#include <QList>
#include <QString>

// The libraries this program links, with the versions it runs against where
// they can be asked, for the About window's acknowledgements. Names and
// licence names stay in English: they are proper names.
struct LinkedLibrary {
    QString name;
    QString version;  // empty when the library cannot say
    QString licence;
    QString holders;

    // "Qt 6.4.2: GNU Lesser General Public License v3 (The Qt Company Ltd. and other contributors)"
    QString notice() const;
};

namespace LinkedLibraries {

const QList<LinkedLibrary>& all();

}  // namespace LinkedLibraries
