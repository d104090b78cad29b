#pragma once

#include "Platform/SymmetricKey.h"

#include <optional>

// Where the capture cache's key comes from. The cache never makes or keeps a
// key itself; its caller asks a key source and passes the key to each call.
class CacheKeySource {
public:
    virtual ~CacheKeySource() = default;

    // The key that seals and opens the cache's metadata files. The same key on
    // every call and across launches, so captures cached earlier stay readable.
    // None while the place that holds the key does not answer: the caller keeps
    // what it would seal and asks again later. May block for a while: call it
    // off the GUI thread.
    virtual std::optional<SymmetricKey> cacheKey() = 0;

    // The desktop's key source: the Secret Service, else a user-only key file.
    static CacheKeySource& shared();
};
