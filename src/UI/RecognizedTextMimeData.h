#pragma once

#include <QMimeData>

#include <functional>

// Drag data that offers plain text only and produces it when the drop target
// asks, not when the drag starts.
class RecognizedTextMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit RecognizedTextMimeData(std::function<QString()> provider);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::function<QString()> provider_;
};
