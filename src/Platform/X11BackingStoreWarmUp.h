#pragma once

class QBackingStore;

// Has the X server read every page of a window's backing store once, while
// nothing waits on it. The store's memory is shared with the server, and the
// server's first read of each page (the window's first flush) faults it into
// the server's own view of the segment: on a virtual machine that cost more
// than the rest of a selection's first showing together. The store is
// flushed into a window of its size that nobody sees: one redirected off the
// screen (by us when the server allows it, by a compositor otherwise), which
// the server draws whole wherever it lies. False (nothing done) off X11.
class X11BackingStoreWarmUp {
public:
    static bool run(QBackingStore* store, bool alpha);
};
