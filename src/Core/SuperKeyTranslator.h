#pragma once

#include <QTranslator>

// Qt names the Super key "Meta" wherever it shows a shortcut (the key column
// of every menu, in every language); Linux keyboards and desktops call it
// Super. Installed after Qt's own translations, so it has the last word on
// that one name and passes everything else on.
class SuperKeyTranslator : public QTranslator {
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
