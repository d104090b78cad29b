#pragma once

#include "Platform/CacheKeySource.h"

// A key source that keeps one key in memory, for tests.
class InMemoryCacheKeySource : public CacheKeySource {
public:
    InMemoryCacheKeySource() : key_(SymmetricKey::generate()) {}
    explicit InMemoryCacheKeySource(SymmetricKey key) : key_(std::move(key)) {}

    std::optional<SymmetricKey> cacheKey() override { return key_; }

private:
    SymmetricKey key_;
};
