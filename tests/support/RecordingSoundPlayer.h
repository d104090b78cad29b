#pragma once

#include "Platform/SoundPlayer.h"

// Remembers what was played, for tests.
class RecordingSoundPlayer : public SoundPlayer {
public:
    void play(const QString& name) override { played << name; }
    QStringList played;
};
