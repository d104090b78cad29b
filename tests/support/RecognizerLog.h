#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

// What the text recognizer tells the program's log (Logger::shared()): how
// many engines of each model it holds, and how many threads a recognition
// read on. The tests and the bench read it there, as a user who reports a
// slow or greedy recognition would.
class RecognizerLog {
public:
    // Reads what is logged from now on.
    RecognizerLog();

    // The lines logged since.
    QStringList lines() const;
    // Waits until a line logged since holds `text`; whether one did.
    bool waitFor(const QString& text, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

    // How many engines of each model were loaded as the last line telling
    // them said ("Text engines now: eng 2, Latin 1, vie 0"), in the
    // recognizer's order; `models` noughts where none did.
    QList<int> engines(int models) const;
    // The threads the last recognition since read on, 0 for none.
    int threads() const;

    // `recognizer`'s first engine loaded ahead, as the program loads it
    // after a pin; false when it did not load in time.
    template <typename Recognizer>
    static bool loadAhead(Recognizer& recognizer, std::chrono::milliseconds timeout = std::chrono::seconds(120))
    {
        const RecognizerLog log;
        recognizer.loadAhead();
        return log.waitFor(QStringLiteral("Text engines now:"), timeout);
    }

private:
    qint64 start_ = 0;
};
