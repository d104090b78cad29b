#pragma once

#include <QIcon>
#include <QWidget>

// Shows a folder as a folder icon and its path, shortened in the middle when
// there is too little room (the folder's own name stays visible). The full
// path is its accessible name. It has no action of its own.
class PathControl : public QWidget {
    Q_OBJECT
public:
    explicit PathControl(QWidget* parent = nullptr);

    void setPath(const QString& path);
    QString path() const { return path_; }
    // The text as painted at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int iconExtent() const;

    QString path_;
    QIcon icon_;
};
