#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

// Qt's own texts (the standard buttons, the file dialog and the edit menus
// of text fields) from a table of ours, for the languages whose translation
// Qt does not ship or ships only in another variant (Hindi; Portuguese, where
// Qt has only Brazilian). A table is a JSON object of Qt's translation
// contexts, each an object of Qt's English text to ours.
class QtTextTranslator : public QTranslator {
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    // False, and nothing loaded, when the file is missing or not such a table.
    bool loadTable(const QString& path);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return texts_.isEmpty(); }

private:
    QHash<QString, QHash<QString, QString>> texts_;  // context -> English -> ours
};
