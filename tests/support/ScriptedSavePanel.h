#pragma once

#include "Platform/SavePanel.h"

#include <QList>

#include <deque>

// The test double of SavePanel: records each request, keeps a name field that
// follows format choices as the real panel's does, and ends the panel on the
// next turn of the event loop with a scripted answer. While it lives it is
// the shared panel.
class ScriptedSavePanel : public SavePanel {
public:
    struct Answer {
        Response response = Response::cancel;
        std::optional<QString> path;
    };

    ScriptedSavePanel();
    ~ScriptedSavePanel() override;

    void answer(Answer answer) { answers_.push_back(std::move(answer)); }
    // Holds the panel open until finish() instead of ending it by itself.
    void setManualFinish(bool manual) { manualFinish_ = manual; }
    void finish();

    // The user picks format `index` while the panel is open.
    void chooseFormat(int index);
    void typeName(const QString& name) { nameField_ = name; }
    const QString& nameField() const { return nameField_; }
    const QString& allowedExtension() const { return allowedExtension_; }

    const QList<Request>& shown() const { return shown_; }

    void begin(const Request& request, Completion completion) override;

private:
    SavePanel* previous_ = nullptr;
    std::deque<Answer> answers_;
    QList<Request> shown_;
    Completion pending_;
    QString nameField_;
    QString allowedExtension_;
    bool manualFinish_ = false;
};
