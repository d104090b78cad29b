#include "support/InstanceJourney.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Journey;

std::unique_ptr<QProcess> InstanceJourney::startLater(const Later& later)
{
    QProcessEnvironment environment = this->environment();
    for (const QString& key : later.extra.keys())
        environment.insert(key, later.extra.value(key));
    for (const QString& key : later.unset)
        environment.remove(key);
    auto process = std::make_unique<QProcess>();
    const QStringList command = later.command + QStringList{programBinary()} + later.arguments;
    process->setProgram(command.first());
    process->setArguments(command.mid(1));
    process->setProcessEnvironment(environment);
    if (!later.workingFolder.isEmpty())
        process->setWorkingDirectory(later.workingFolder);
    process->setStandardOutputFile(later.output.isEmpty() ? QProcess::nullDevice() : later.output);
    process->start();
    process->waitForStarted();
    return process;
}

QByteArray InstanceJourney::openNotesText(const QString& data)
{
    QFile file(data + QStringLiteral("/sticky_notes_open.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray all;
    for (const QJsonValue& note : QJsonDocument::fromJson(file.readAll()).array())
        all += QByteArray::fromBase64(note.toObject().value(QStringLiteral("text")).toString().toLatin1());
    return all;
}

bool InstanceJourney::typeNote(const QString& words)
{
    QString why;
    if (!chooseTrayMenuItem(QStringLiteral("New PelloquinNote"), &why)) {
        ADD_FAILURE() << why.toStdString();
        return false;
    }
    QList<Window> notes;
    if (!TestEnvironment::waitFor([&] { return !(notes = windowsNamed(QStringLiteral("Pelloquin Note"))).isEmpty(); }, 10s))
        return false;
    const QPoint inside = notes.first().frame.topLeft() + QPoint(110, 60);
    xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"});
    return xdotool({"type", "--delay", "30", words});
}

bool InstanceJourney::answerStartFailure(const QString& step, std::chrono::milliseconds within)
{
    const QString title = QStringLiteral("Pelloquin Did Not Start");
    if (!waitForWindowNamed(title, within))
        return false;
    screenshot(step);
    activateWindowNamed(title);
    pressKeys(QStringLiteral("Return"));
    return true;
}

bool InstanceJourney::ends(QProcess& process, std::chrono::milliseconds within)
{
    return TestEnvironment::waitFor([&] { return process.state() == QProcess::NotRunning; }, within);
}

void InstanceJourney::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!ends(process, 10s)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
