#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

#include <memory>

// Qt's own texts (the standard buttons, the file dialog, the edit menus of
// text fields and the key names of shortcuts) in the chosen language: from a
// table of ours where we have one, otherwise from Qt's translation beneath it.
// Our tables cover the languages Qt ships no translation of or only in another
// variant (Hindi; Portuguese, where Qt has only Brazilian), and mend the
// texts Qt's translation gets wrong (a typo in its Japanese key names). A
// table is a JSON object of Qt's translation contexts, each an object of Qt's
// English text to ours.
//
// Every answer carries its access letter as its script's readers expect it
// (see AccessLetters): Qt's Arabic underlines letters inside joined words.
class QtTextTranslator : public QTranslator {
    Q_OBJECT

public:
    using QTranslator::QTranslator;
    ~QtTextTranslator() override;

    // False, and nothing loaded, when the file is missing or not such a table.
    bool loadTable(const QString& path);
    // Qt's translation, asked for what our table leaves out.
    void setBeneath(std::unique_ptr<QTranslator> translator);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    QString ownText(const char* context, const char* sourceText) const;

    QHash<QString, QHash<QString, QString>> texts_;  // context -> English -> ours
    std::unique_ptr<QTranslator> beneath_;
};
