#pragma once

#include <string>

// A later start's side of handing a link to the running instance, which
// listens through SingleInstance: one line on a local socket, answered "ok"
// or "refused". Plain POSIX without Qt, so the program's executable hands a
// link over without loading Qt at all: a second start from a browser or a key
// binding costs little more than starting a process.
class LinkHandOver {
public:
    // `delivered`: the running instance took the message; `noListener`:
    // nobody took the connection in time, or the listener closed it without
    // an answer (it was ending); `failed`: a listener took the
    // message but did not acknowledge it, so it may still act on it;
    // `refused`: the message is not one link short enough to send whole, or
    // the running instance refused it.
    enum class Result { delivered, noListener, failed, refused };

    // Longest message, in bytes with its newline, sent or accepted; a longer
    // one is refused whole, never cut.
    static constexpr long maximumMessageLength = 8192;
    // Whether `message` (UTF-8) can travel as one message: one line, short enough.
    static bool isSendable(const std::string& message);

    // Sends `message` to the instance listening at `socketPath` and waits for
    // its answer: at most `connectTimeoutMs` for a connection, and
    // `acknowledgementTimeoutMs` for the message to be taken and answered.
    static Result handOver(const std::string& socketPath, const std::string& message, int connectTimeoutMs,
                           int acknowledgementTimeoutMs);

    // The running instance names the socket it listens on in a small file
    // beside the data it keeps (its "instance record"): one line, the
    // socket's path. A later start finds the instance of its own profile
    // there, whatever runtime folder either of them was given. Empty when
    // there is no record, or it is not a short file of this user's.
    static std::string recordedSocket(const std::string& recordPath);

    // What to tell whoever started us (a browser, a script, a key binding)
    // when `link` did not reach the running instance, so they can try again:
    // it did not answer in time, it refused the link, or none could be reached.
    enum class Undelivered { busy, refused, unreachable };
    static std::string undeliveredText(const std::string& link, Undelivered why);
};
