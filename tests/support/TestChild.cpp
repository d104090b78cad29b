/*
 * Keeps a table of named bodies, filled by add() during static initialization, from which
 * runNamed() picks the one the environment variable names.
 */
#include "support/TestChild.h"

#include <QMap>
#include <QtGlobal>

#include <cstdio>

namespace TestChild {

namespace {

constexpr const char* variable = "PELLOQUIN_TEST_CHILD";

// Filled before main() by each test file's registrations.
QMap<QByteArray, Body>& bodies()
{
    // Built at the first add(), so the order in which the test files are initialized does not
    // matter.
    static QMap<QByteArray, Body> registered;
    return registered;
}

}  // namespace

bool add(const char* name, Body body)
{
    bodies().insert(name, body);
    return true;
}

QByteArray environmentEntry(const char* name)
{
    return QByteArray(variable) + '=' + name;
}

std::optional<int> runNamed()
{
    const QByteArray name = qgetenv(variable);
    if (name.isEmpty())
        return std::nullopt;
    const Body body = bodies().value(name);
    // An unknown name yields a null pointer.
    if (!body) {
        std::fprintf(stderr, "%s names no body of this program: %s\n", variable, name.constData());
        return 2;
    }
    return body();
}

}  // namespace TestChild
