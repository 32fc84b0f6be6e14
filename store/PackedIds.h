#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// PackedIds packs small unsigned numbers, one per record, at a width of their own (1 to 16 bits):
// an index over a field of few distinct values keeps its key's number for each record in a tenth of
// the memory a position list takes. The numbers lie in blocks, each at the width its own numbers
// need, so that a number wider than the rest (a new key) widens one block, never the whole column.
class PackedIds {
public:
    static constexpr unsigned kMostBits = 16;
    static constexpr std::size_t kBlock = 4096;  // A block holds this many numbers.

    std::size_t size() const { return m_size; }
    // Returns the width every block holds at least.
    unsigned Width() const { return m_width; }
    uint32_t operator[](std::size_t i) const { return m_blocks[i / kBlock].Get(i % kBlock); }
    // Widens the number's block when id needs it.
    void Set(std::size_t i, uint32_t id);
    // Resizes; new numbers are 0.
    void Resize(std::size_t size);
    // Makes room at i, moving the numbers from i on one up.
    void InsertAt(std::size_t i, uint32_t id);
    // Takes the number at i out; the numbers after it move one down.
    void EraseAt(std::size_t i);
    // Keeps every number; any number up to this width can be Set from now on without a block growing.
    void Widen(unsigned width);
    void Clear();
    // Writes, in order, the index of every number whose take[] is set; out must have room
    // for all of them and one more. Returns how many it wrote.
    std::size_t Collect(const uint8_t* take, int32_t* out) const;
    // Calls visit(i, id) for every number in order.
    template <class Visit> void ForEach(Visit visit) const
    {
        for (std::size_t b = 0; b * kBlock < m_size; ++b) {
            const Block& block = m_blocks[b];
            const uint64_t mask = block.Mask();
            const std::size_t first = b * kBlock, count = std::min(kBlock, m_size - first);
            std::size_t word = 0;
            unsigned offset = 0;
            for (std::size_t i = 0; i < count; ++i) {
                uint64_t value = block.words[word] >> offset;
                if (offset + block.width > 64)
                    value |= block.words[word + 1] << (64 - offset);
                visit(first + i, static_cast<uint32_t>(value & mask));
                offset += block.width;
                word += offset / 64;
                offset %= 64;
            }
        }
    }

private:
    // A block holds kBlock numbers of one width (a multiple of 64 bits in all), and a word
    // more, so that a read across a word's end needs no test.
    struct Block {
        explicit Block(unsigned bits) : width(bits), words(kBlock * bits / 64 + 1, 0) {}
        uint64_t Mask() const { return (uint64_t{1} << width) - 1; }
        uint32_t Get(std::size_t i) const
        {
            const std::size_t bit = i * width;
            const std::size_t word = bit / 64;
            const unsigned offset = bit % 64;
            uint64_t value = words[word] >> offset;
            if (offset + width > 64)
                value |= words[word + 1] << (64 - offset);
            return static_cast<uint32_t>(value & Mask());
        }
        void Put(std::size_t i, uint32_t id);
        void Widen(unsigned bits);
        // Puts id in at i, moving the numbers from i on one up; returns the one moved out at the end.
        uint32_t ShiftUp(std::size_t i, uint32_t id);
        // Takes the number at i out, moving those above one down, and puts id in at the end.
        void ShiftDown(std::size_t i, uint32_t id);
        // Sets every number from i on to 0.
        void ZeroFrom(std::size_t i);

        unsigned width;
        std::vector<uint64_t> words;
    };

    std::vector<Block> m_blocks;
    std::size_t m_size = 0;
    unsigned m_width = 1;
};
