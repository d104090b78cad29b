#pragma once

#include <string>

// A later start's side of handing a link to the running instance, which
// listens through SingleInstance: one line on a local socket, answered "ok"
// or "refused". Plain POSIX without Qt, so the program's executable hands a
// link over without loading Qt at all: a second start from a browser or a key
// binding costs little more than starting a process.
//
// The running instance listens on a socket in the abstract namespace whose
// name comes from the canonical path of the profile's data folder
// (instanceName): every spelling of that folder (a symlink, `..`, a relative
// HOME) gives one name, whatever the folders' rights or the disk's state, and
// the kernel frees the name when the process ends. The name only carries
// links: which instance runs is decided by InstanceLock, since a name is
// seen in one network namespace only, and anyone may bind it.
class LinkHandOver {
public:
    // `delivered`: the running instance took the message; `noListener`:
    // nobody took the connection in time, or the listener closed it without
    // an answer (it was ending); `failed`: a listener took the
    // message but did not acknowledge it, so it may still act on it;
    // `refused`: the message is not one link short enough to send whole, or
    // the running instance refused it.
    // `otherUser`: the name is held by a process of another user, which is
    // handed nothing.
    enum class Result { delivered, noListener, failed, refused, otherUser };

    // Who listens on the other end of a connection, as the kernel tells it.
    struct Listener {
        long pid = 0;
        long uid = -1;
    };

    // Who bound an abstract name, as far as /proc tells: `bound` and
    // `listening` from the kernel's table of sockets; the process only where
    // its descriptors can be read (this user's, or every one for root), pid 0
    // otherwise.
    struct Binding {
        bool bound = false;
        bool listening = false;
        long pid = 0;
        long uid = -1;
    };

    // The abstract socket name (without its leading NUL) of the instance of
    // `dataFolder`, from its canonical path, the same for every account that
    // reaches the folder; `name` keeps tests apart from the program.
    static std::string instanceName(const std::string& dataFolder, const std::string& name = "pelloquin");
    // `path` as the kernel reaches it: symlinks and `..` resolved, relative
    // to the working folder; a part that does not exist yet is appended as
    // written.
    static std::string canonicalPath(const std::string& path);
    // The program's data folder as the full start computes it:
    // $XDG_DATA_HOME/Pelloquin, else ~/.local/share/Pelloquin. Empty when
    // HOME is not set either.
    static std::string dataFolder();

    // Longest message, in bytes with its newline, sent or accepted; a longer
    // one is refused whole, never cut.
    static constexpr long maximumMessageLength = 8192;
    // Whether `message` (UTF-8) can travel as one message: one line, short enough.
    static bool isSendable(const std::string& message);

    // Sends `message` to the instance listening on the abstract socket
    // `name` and waits for its answer: at most `connectTimeoutMs` for a
    // connection, and `acknowledgementTimeoutMs` for the message to be taken
    // and answered. Nothing is sent to a listener of another user. `listener`,
    // when given, learns who took the connection.
    static Result handOver(const std::string& name, const std::string& message, int connectTimeoutMs,
                           int acknowledgementTimeoutMs, Listener* listener = nullptr);
    // Who listens on `name` now; pid 0 when nobody takes a connection.
    static Listener listenerOf(const std::string& name);
    // Who holds `name`, listening or not.
    static Binding bindingOf(const std::string& name);
    // The user a process runs as, -1 when it is gone.
    static long userOf(long pid);

    // What to tell whoever started us (a browser, a script, a key binding)
    // when `link` did not reach the running instance, so they can try again:
    // it did not answer in time, it refused the link, it takes no link from
    // this start, it runs as another account, or another user's process
    // holds the name it takes links on. The program's library says it in the
    // user's language; this English text is for when that library cannot be
    // loaded.
    enum class Undelivered { busy, refused, unanswered, otherAccount, otherUser };
    static std::string undeliveredText(const std::string& link, Undelivered why);
    // At most 200 bytes of `link`, never cut inside a character; "(no link)"
    // for none.
    static std::string shownLink(const std::string& link);
};
