#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Small unsigned numbers, one per record, packed at a width of their own (1 to 16
// bits): an index over a field of few distinct values keeps its key's number for
// each record in a tenth of the memory a position list takes.
class PackedIds {
public:
    static constexpr unsigned kMostBits = 16;

    std::size_t size() const { return m_size; }
    unsigned Width() const { return m_width; }
    uint32_t operator[](std::size_t i) const
    {
        const std::size_t bit = i * m_width;
        const std::size_t word = bit / 64;
        const unsigned offset = bit % 64;
        uint64_t value = m_words[word] >> offset;
        if (offset + m_width > 64)
            value |= m_words[word + 1] << (64 - offset);
        return static_cast<uint32_t>(value & Mask());
    }
    void Set(std::size_t i, uint32_t id);
    // New numbers are 0.
    void Resize(std::size_t size);
    // Makes room at i, moving the numbers from i on one up.
    void InsertAt(std::size_t i, uint32_t id);
    // The numbers after i move one down.
    void EraseAt(std::size_t i);
    // Keeps every number, stored at the given (larger) width from now on.
    void Widen(unsigned width);
    void Clear();
    // Writes, in order, the index of every number whose take[] is set; out must have room
    // for all of them and one more. Returns how many it wrote.
    std::size_t Collect(const uint8_t* take, int32_t* out) const;
    // Calls visit(i, id) for every number in order.
    template <class Visit> void ForEach(Visit visit) const
    {
        const uint64_t mask = Mask();
        std::size_t word = 0;
        unsigned offset = 0;
        for (std::size_t i = 0; i < m_size; ++i) {
            uint64_t value = m_words[word] >> offset;
            if (offset + m_width > 64)
                value |= m_words[word + 1] << (64 - offset);
            visit(i, static_cast<uint32_t>(value & mask));
            offset += m_width;
            word += offset / 64;
            offset %= 64;
        }
    }

private:
    uint64_t Mask() const { return (uint64_t{1} << m_width) - 1; }
    // One word more than the numbers fill, so that a read across a word's end needs no test.
    std::size_t WordsFor(std::size_t size) const { return size * m_width / 64 + 2; }

    std::vector<uint64_t> m_words = std::vector<uint64_t>(2, 0);
    std::size_t m_size = 0;
    unsigned m_width = 1;
};
