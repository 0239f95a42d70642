// The id table of a patcher: box by id symbol. Ids of the form "obj-N" (N
// from 1, no leading zero) the patcher hands out sit in an array by N while N
// stays near the box count, so boxes made in order and cords read in order
// touch neighbouring entries; every other id sits in a pointer map. An id is
// in one of the two; a look goes to the map when the array has no box there.
#pragma once

#include <kiv/kiv_types.h>

#include "containers/ptr_map.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiv {

class BoxIds {
public:
    // The box entered under id (a pointer to it), or null.
    void *const *find(kiv_symbol *id) const { return id ? find_at(id, number(id)) : nullptr; }
    // find of id whose number(id) is n, read before.
    void *const *find_numbered(kiv_symbol *id, size_t n) const { return id ? find_at(id, n) : nullptr; }

    // Enters box under id unless id is there already (then false). May throw
    // std::bad_alloc (the table unchanged).
    bool emplace(kiv_symbol *id, void *box)
    {
        if (!id || !box)
            return false;
        const size_t n = number(id);
        if (find_at(id, n))
            return false;
        if (n && n >= byn_.size() && n < 2 * count_ + 64)
            byn_.resize(n + 1 > 2 * byn_.size() ? n + 1 : 2 * byn_.size());
        if (n && n < byn_.size())
            byn_[n] = box;
        else
            others_.emplace(id, box);
        count_++;
        return true;
    }

    void erase(kiv_symbol *id)
    {
        if (!id)
            return;
        if (const size_t n = number(id); n && n < byn_.size() && byn_[n]) {
            byn_[n] = nullptr;
            count_--;
        } else if (others_.find(id)) {
            others_.erase(id);
            count_--;
        }
    }

    // Room for n boxes with ids "obj-1" to "obj-n" (and as many in the map)
    // with no growth on the way. May throw std::bad_alloc.
    void reserve(size_t n)
    {
        if (n + 1 > byn_.size())
            byn_.resize(n + 1);
        if (others_.size())
            others_.reserve(n);
    }

    size_t size() const { return count_; }

    // N of an id "obj-N" (N from 1, no leading zero, at most nine digits), else 0.
    static size_t number(const kiv_symbol *id)
    {
        const char *s = id->name;
        if (!s || s[0] != 'o' || s[1] != 'b' || s[2] != 'j' || s[3] != '-' || s[4] < '1' || s[4] > '9')
            return 0;
        size_t n = 0;
        int i = 4;
        for (; s[i] >= '0' && s[i] <= '9'; i++) {
            if (i == 13)
                return 0;
            n = n * 10 + size_t(s[i] - '0');
        }
        return s[i] ? 0 : n;
    }

private:
    // find of id, whose number (0: none) is n
    void *const *find_at(kiv_symbol *id, size_t n) const
    {
        if (n && n < byn_.size() && byn_[n])
            return &byn_[n];
        return others_.size() ? others_.find(id) : nullptr;
    }

    std::vector<void *> byn_; // [N]: the box of "obj-N", or null
    PtrMap<kiv_symbol *, void *> others_;
    size_t count_ = 0;
};

} // namespace kiv
