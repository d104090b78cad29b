#pragma once

#include <QLabel>

// A one-line label that ends in "…" where its text does not fit, with the
// whole text as its tooltip, instead of cutting the text off mid-word.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString shownText() const;
};
