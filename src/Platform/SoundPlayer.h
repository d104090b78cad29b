#pragma once

#include <QString>
#include <QStringList>

// Event sounds. The program names its sounds the way it always has ("Glass",
// "Pop", system sound 1108 for the shutter); one table turns them into sounds
// of the freedesktop sound theme. Without a sound server nothing is heard and
// nothing fails.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString& name) = 0;
    // Opens the connection to the sound system ahead of the first sound,
    // whose opening (its backend loaded, the sound server tried) otherwise
    // delays what the sound goes with: the first capture's showing.
    virtual void prepare() {}

    // The theme sound for a program sound name; the name itself when unknown.
    static QString themeSoundFor(const QString& name);

    static SoundPlayer& shared();
    static SoundPlayer* setShared(SoundPlayer* player);  // tests; nullptr restores the real one
};

