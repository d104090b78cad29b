#pragma once

#include <QObject>

// Sees whether the program was asked to end (QCoreApplication::quit) while
// it lives. Ending closes every window on the way out, a waiting alert's
// too, as if its way-out button had been pressed; this tells the two apart.
class ProgramEndWatch : public QObject {
public:
    ProgramEndWatch();
    bool ended() const { return ended_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ended_ = false;
};
