#pragma once

#include <QList>

#include <numeric>

// Items joined pair by pair into groups; each group is named by one of its
// items, its root (the first item of a join stays the root).
class DisjointSets {
public:
    explicit DisjointSets(qsizetype size) : parent_(size) { std::iota(parent_.begin(), parent_.end(), 0); }

    qsizetype root(qsizetype item)
    {
        while (parent_[item] != item)
            item = parent_[item] = parent_[parent_[item]];
        return item;
    }

    void join(qsizetype kept, qsizetype joined) { parent_[root(joined)] = root(kept); }

private:
    QList<qsizetype> parent_;
};
