// A start of one instance, for the single-instance tests to run beside
// themselves as a later start runs beside the program: it starts on the
// folder PELLOQUIN_SINGLE_INSTANCE_DIR under the name "race", hands over
// PELLOQUIN_SINGLE_INSTANCE_LINK (pelloquin://capture by default) where
// another instance runs, and prints its role ("ROLE=secondary") and the
// process it found holding the profile ("HOLDER=4242"). Run as the primary,
// it stays up until a file named "quit" appears in the folder, prints how many
// links it received ("RECEIVED=2"), and, with PELLOQUIN_SINGLE_INSTANCE_ENDING_MS,
// ends as the program does: it stops listening at once ("ENDING") and keeps
// the lock that long. PELLOQUIN_SINGLE_INSTANCE_PATIENCE_MS sets the patience
// (the program's own by default); PELLOQUIN_SINGLE_INSTANCE_ORDINARY drops
// root's power over every file first.
#include "Platform/SingleInstance.h"
#include "support/OrdinaryFileAccess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <iostream>
#include <optional>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("PELLOQUIN_SINGLE_INSTANCE_DIR");
    if (folder.isEmpty()) {
        std::cerr << "PELLOQUIN_SINGLE_INSTANCE_DIR names no folder\n";
        return 2;
    }
    std::optional<OrdinaryFileAccess> ordinary;
    if (qEnvironmentVariableIsSet("PELLOQUIN_SINGLE_INSTANCE_ORDINARY"))
        ordinary.emplace();
    SingleInstance instance(QStringLiteral("race"), folder);
    int received = 0;
    QObject::connect(&instance, &SingleInstance::messageReceived, [&](const QString&) { ++received; });
    const QString link = qEnvironmentVariable("PELLOQUIN_SINGLE_INSTANCE_LINK", QStringLiteral("pelloquin://capture"));
    const int patienceMs = qEnvironmentVariableIntValue("PELLOQUIN_SINGLE_INSTANCE_PATIENCE_MS");
    const auto role = patienceMs > 0 ? instance.start(link, std::chrono::milliseconds(patienceMs)) : instance.start(link);
    const char* names[] = {"primary", "secondary", "busy", "refused", "unanswered", "otherAccount", "otherUser"};
    std::cout << "ROLE=" << names[int(role)] << std::endl;
    if (role != SingleInstance::Role::primary) {
        std::cout << "HOLDER=" << instance.lockHolder() << std::endl;
        return 0;
    }
    TestEnvironment::waitFor([&] { return QFile::exists(folder + "/quit"); }, std::chrono::seconds(30));
    std::cout << "RECEIVED=" << received << std::endl;
    if (const int ending = qEnvironmentVariableIntValue("PELLOQUIN_SINGLE_INSTANCE_ENDING_MS")) {
        instance.stopListening();
        std::cout << "ENDING" << std::endl;
        QThread::msleep(ending);
    }
    return 0;
}
