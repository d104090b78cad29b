#include "Platform/SoundPlayer.h"

#include "Platform/SerialQueue.h"

#include <QHash>

#include <canberra.h>

#include <mutex>

namespace {

class CanberraSoundPlayer : public SoundPlayer {
public:
    // A sound is started on a thread of its own: finding it in the sound
    // theme and opening the device took the first capture's window some
    // milliseconds before it was shown, and the sound needs no answer.
    void play(const QString& name) override
    {
        const QByteArray id = themeSoundFor(name).toUtf8();
        queue_.async([id] {
            if (ca_context* opened = context())
                ca_context_play(opened, 0, CA_PROP_EVENT_ID, id.constData(), nullptr);
        });
    }

    void prepare() override
    {
        queue_.async([] {
            if (ca_context* opened = context())
                ca_context_open(opened);  // an error here is met again, and ignored, at the first sound
        });
    }

private:
    // One context for the life of the process, never destroyed: tearing it
    // down has crashed now and then in libcanberra.
    static ca_context* context()
    {
        static ca_context* context = [] {
            ca_context* created = nullptr;
            if (ca_context_create(&created) != CA_SUCCESS)
                return static_cast<ca_context*>(nullptr);
            ca_context_change_props(created, CA_PROP_APPLICATION_NAME, "Pelloquin", nullptr);
            return created;
        }();
        return context;
    }

    SerialQueue queue_{QStringLiteral("sounds")};
};

SoundPlayer* overridePlayer = nullptr;

}  // namespace

QString SoundPlayer::themeSoundFor(const QString& name)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("1108"), QStringLiteral("camera-shutter")},
        {QStringLiteral("Glass"), QStringLiteral("complete")},
        {QStringLiteral("Pop"), QStringLiteral("message")},
        {QStringLiteral("Tink"), QStringLiteral("button-pressed")},
        {QStringLiteral("Funk"), QStringLiteral("dialog-warning")},
        {QStringLiteral("Basso"), QStringLiteral("dialog-error")},
        {QStringLiteral("Purr"), QStringLiteral("bell")},
    };
    return table.value(name, name);
}

SoundPlayer& SoundPlayer::shared()
{
    if (overridePlayer)
        return *overridePlayer;
    static CanberraSoundPlayer player;
    return player;
}

SoundPlayer* SoundPlayer::setShared(SoundPlayer* player)
{
    SoundPlayer* previous = overridePlayer;
    overridePlayer = player;
    return previous;
}
