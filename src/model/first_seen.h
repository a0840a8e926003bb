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

    explicit FirstSeen(std::size_t expectedKeys) { resize(expectedKeys * 2); }

    // The key's number: the one it got when first seen, else the next one.
    std::uint32_t numberOf(const Key& key)
    {
        if ((keys_.size() + 1) * 2 > slots_.size())
            resize(slots_.size() * 2);
        std::size_t slot = slotOf(key);
        for (;;) {
            const std::uint32_t held = slots_[slot];
            if (held == EMPTY) {
                slots_[slot] = static_cast<std::uint32_t>(keys_.size());
                keys_.push_back(key);
                return slots_[slot];
            }
            if (keys_[held] == key)
                return held;
            slot = (slot + 1) & (slots_.size() - 1);
        }
    }

    // How many distinct keys there are.
    std::size_t size() const { return keys_.size(); }

private:
    static constexpr std::uint32_t EMPTY = 0xffffffffu;

    std::size_t slotOf(const Key& key) const
    {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (std::uint32_t word : key)
            hash = (hash ^ word) * 0x100000001b3ull;
        return static_cast<std::size_t>(hash ^ (hash >> 29)) & (slots_.size() - 1);
    }

    // Makes the table at least the size, a power of two, and places the keys there again.
    void resize(std::size_t atLeast)
    {
        std::size_t capacity = 2;
        while (capacity < atLeast)
            capacity <<= 1;
        slots_.assign(capacity, EMPTY);
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            std::size_t slot = slotOf(keys_[k]);
            while (slots_[slot] != EMPTY)
                slot = (slot + 1) & (capacity - 1);
            slots_[slot] = static_cast<std::uint32_t>(k);
        }
    }

    std::vector<Key> keys_;
    std::vector<std::uint32_t> slots_;
};
