// A map from pointer keys to small values in one flat array: open
// addressing, linear probing, backward-shift erase, grown at half full (the
// null key, which marks a free slot, is kept beside the array). Pointers to
// values stay valid until the next insert or erase.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kiv {

template <class K, class V> class PtrMap {
public:
    // The value of key, or null.
    V *find(K key)
    {
        if (!key)
            return has_null_ ? &null_value_ : nullptr;
        if (slots_.empty())
            return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask()) {
            Slot &s = slots_[i];
            if (s.key == key)
                return &s.value;
            if (!s.key)
                return nullptr;
        }
    }
    const V *find(K key) const { return const_cast<PtrMap *>(this)->find(key); }
    size_t count(K key) const { return find(key) ? 1 : 0; }

    // Enters key with value unless key is there already (then false, the
    // value kept). May throw std::bad_alloc (the map unchanged).
    bool emplace(K key, V value)
    {
        bool made = false;
        V &v = slot_of(key, made);
        if (made)
            v = std::move(value);
        return made;
    }

    // The value of key, entered as V{} when missing. May throw std::bad_alloc.
    V &operator[](K key)
    {
        bool made = false;
        return slot_of(key, made);
    }

    // The same, and *added tells whether key was missing.
    V &get(K key, bool *added)
    {
        bool made = false;
        V &v = slot_of(key, made);
        *added = made;
        return v;
    }

    // Whether key was there.
    bool erase(K key)
    {
        if (!key) {
            const bool was = has_null_;
            has_null_ = false;
            null_value_ = V{};
            return was;
        }
        if (slots_.empty())
            return false;
        size_t i = home(key);
        while (slots_[i].key != key) {
            if (!slots_[i].key)
                return false;
            i = (i + 1) & mask();
        }
        // Backward shift: later entries of the chain move up into the hole.
        for (size_t j = (i + 1) & mask();; j = (j + 1) & mask()) {
            if (!slots_[j].key)
                break;
            const size_t h = home(slots_[j].key);
            // j's entry may fill the hole at i when its home is not in (i, j]
            if (((j - h) & mask()) >= ((j - i) & mask())) {
                slots_[i] = std::move(slots_[j]);
                i = j;
            }
        }
        slots_[i] = Slot{};
        used_--;
        return true;
    }

    // Every entry gone; the room kept.
    void clear()
    {
        if (used_)
            std::fill(slots_.begin(), slots_.end(), Slot{});
        used_ = 0;
        erase(nullptr);
    }

    size_t size() const { return used_ + (has_null_ ? 1 : 0); }

    // Room for n entries in all: until the map holds more, an insert moves no
    // entry (pointers to values stay valid). May throw std::bad_alloc (the map
    // unchanged).
    void reserve(size_t n)
    {
        size_t want = slots_.empty() ? 16 : slots_.size();
        while (want < n * 2)
            want *= 2;
        if (want > slots_.size())
            rehash(want);
    }

private:
    struct Slot {
        K key{};
        V value{};
    };

    size_t mask() const { return slots_.size() - 1; }
    size_t home(K key) const
    {
        return size_t((uint64_t(uintptr_t(key)) * 0x9e3779b97f4a7c15ull) >> 32) & mask();
    }

    V &slot_of(K key, bool &made)
    {
        if (!key) {
            made = !has_null_;
            has_null_ = true;
            return null_value_;
        }
        if ((used_ + 1) * 2 > slots_.size())
            grow();
        size_t i = home(key);
        while (slots_[i].key) {
            if (slots_[i].key == key)
                return slots_[i].value;
            i = (i + 1) & mask();
        }
        slots_[i].key = key;
        used_++;
        made = true;
        return slots_[i].value;
    }

    void grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }

    void rehash(size_t count)
    {
        std::vector<Slot> old(count);
        old.swap(slots_);
        for (Slot &s : old) {
            if (!s.key)
                continue;
            size_t i = home(s.key);
            while (slots_[i].key)
                i = (i + 1) & mask();
            slots_[i] = std::move(s);
        }
    }

    std::vector<Slot> slots_;
    size_t used_ = 0; // in slots_
    bool has_null_ = false;
    V null_value_{};
};

} // namespace kiv
