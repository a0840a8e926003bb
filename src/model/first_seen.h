// Numbering distinct keys in the order they are first seen: the table behind welding vertices and
// grouping corners by place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Keys of WORDS 32-bit words, each given the number of its first appearance (0 upwards), in an
// open-addressed table of twice as many slots as keys it is made for; one that is told more keys
// than that grows to keep the slots at least half free.
template <std::size_t WORDS>
class FirstSeen {
public:
    using Key = std::array<std::uint32_t, WORDS>;

    explicit FirstSeen(std::size_t expectedKeys)
    {
        keys_.reserve(expectedKeys);
        resize(expectedKeys * 2);
    }

    // The key's number: the one it got when first seen, else the next one.
    std::uint32_t numberOf(const Key& key) { return numberOf(key, hashOf(key)); }

    // The same, given the key's hashOf.
    std::uint32_t numberOf(const Key& key, std::uint64_t hash)
    {
        if ((keys_.size() + 1) * 2 > slots_.size())
            resize(slots_.size() * 2);
        std::size_t slot = slotOf(hash);
        for (;;) {
            const std::uint32_t held = slots_[slot];
            if (held == EMPTY) {
                slots_[slot] = static_cast<std::uint32_t>(keys_.size());
                keys_.push_back(key);
                return slots_[slot];
            }
            if (same(keys_[held], key))
                return held;
            slot = (slot + 1) & (slots_.size() - 1);
        }
    }

    // How many distinct keys there are.
    std::size_t size() const { return keys_.size(); }

    // The hash the table places the key by: equal keys have equal hashes. Its low bits can split
    // keys between tables: a slot is the top bits of a multiply of the whole hash, which keys
    // sharing a low bit spread over as well as any.
    static std::uint64_t hashOf(const Key& key)
    {
        // Two words at a time, each step a multiply and a fold of the high bits into the low.
        std::uint64_t hash = 0;
        for (std::size_t i = 0; i < WORDS; i += 2) {
            const std::uint64_t high = i + 1 < WORDS ? std::uint64_t{key[i + 1]} << 32 : 0;
            hash = (hash ^ key[i] ^ high) * MULTIPLIER;
            hash ^= hash >> 32;
        }
        return hash;
    }

private:
    static constexpr std::uint32_t EMPTY = 0xffffffffu;
    static constexpr std::uint64_t MULTIPLIER = 0x9e3779b97f4a7c15ull; // 2^64 over the golden ratio

    // Whether the keys are equal, word by word without a branch: the compiler makes a library
    // call of std::array's comparison, which costs more than the comparison itself.
    static bool same(const Key& a, const Key& b)
    {
        std::uint32_t difference = 0;
        for (std::size_t i = 0; i < WORDS; ++i)
            difference |= a[i] ^ b[i];
        return difference == 0;
    }

    // The slot is the top bits of a last multiply of the hash, which depend on every bit below them.
    std::size_t slotOf(std::uint64_t hash) const { return static_cast<std::size_t>((hash * MULTIPLIER) >> shift_); }

    // Makes the table at least the size, a power of two, and places the keys there again.
    void resize(std::size_t atLeast)
    {
        std::size_t capacity = 2;
        shift_ = 63;
        while (capacity < atLeast) {
            capacity <<= 1;
            --shift_;
        }
        slots_.assign(capacity, EMPTY);
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            std::size_t slot = slotOf(hashOf(keys_[k]));
            while (slots_[slot] != EMPTY)
                slot = (slot + 1) & (capacity - 1);
            slots_[slot] = static_cast<std::uint32_t>(k);
        }
    }

    std::vector<Key> keys_;
    std::vector<std::uint32_t> slots_;
    unsigned shift_ = 63; // 64 less the bits of a slot's number
};
