#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A save panel with a choice of file formats. Callers describe the panel and
// are called back once it ends; `begin` returns as soon as the panel shows.
// The real panel is a QFileDialog; tests install a ScriptedSavePanel.
class SavePanel {
public:
    struct Format {
        QString title;      // shown in the format choice
        QString extension;  // the name's extension when chosen, without a dot
        QStringList patterns;  // the names this format accepts ("*.jpg", "*.jpeg")
    };
    struct Request {
        QString title;
        QString message;
        QString nameFieldValue;  // the proposed file name
        QList<Format> formats;
        int selectedFormat = 0;
        bool canCreateDirectories = true;
        QWidget* above = nullptr;  // the panel shows above this window
        QLocale locale;  // the program's language: the panel writes dates and sizes in it
        // A size under a kilobyte as the program counts it ("303 байта"),
        // or, when unset, the locale's, which has one word for every count.
        std::function<QString(qint64 bytes)> byteCount;
    };
    enum class Response { cancel, ok };
    // The chosen file, when the panel gave one.
    using Completion = std::function<void(Response response, std::optional<QString> path)>;

    virtual ~SavePanel();
    virtual void begin(const Request& request, Completion completion) = 0;

    // The name field after the user picks a format: the current name without
    // its last extension, a dot and the format's extension.
    static QString nameForFormat(const QString& currentName, const QString& extension);

    static SavePanel& shared();
    // Installs `panel` (nullptr puts the real one back); returns the previous one.
    static SavePanel* setShared(SavePanel* panel);
};
