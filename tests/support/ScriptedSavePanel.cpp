/*
 * Plays a save panel through the event loop: begin() records the request and stores the
 * completion, chooseFormat() edits the name field meanwhile, and finish() hands over the next
 * queued answer, or a cancel without a path when none is queued.
 */
#include "support/ScriptedSavePanel.h"

#include <QCoreApplication>
#include <QMetaObject>

ScriptedSavePanel::ScriptedSavePanel()
    : previous_(SavePanel::setShared(this))
{
}

ScriptedSavePanel::~ScriptedSavePanel()
{
    SavePanel::setShared(previous_);
}

void ScriptedSavePanel::begin(const Request& request, Completion completion)
{
    shown_.append(request);
    nameField_ = request.nameFieldValue;
    allowedExtension_.clear();
    pending_ = std::move(completion);
    if (!manualFinish_)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { finish(); }, Qt::QueuedConnection);
}

void ScriptedSavePanel::chooseFormat(int index)
{
    if (shown_.isEmpty())
        return;
    const Format format = shown_.last().formats.value(index, shown_.last().formats.value(0));
    allowedExtension_ = format.extension;
    nameField_ = SavePanel::nameForFormat(nameField_, format.extension);
}

void ScriptedSavePanel::finish()
{
    if (!pending_)
        return;
    Answer answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    // Emptied before the call, so a completion that calls begin() again keeps its new pending_.
    Completion completion = std::move(pending_);
    pending_ = nullptr;
    completion(answer.response, answer.path);
}
