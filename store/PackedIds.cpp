#include "PackedIds.h"

namespace {

// The bits of a word below offset.
uint64_t LowBits(unsigned offset)
{
    return offset == 0 ? 0 : ~uint64_t{0} >> (64 - offset);
}

} // namespace

void PackedIds::Set(std::size_t i, uint32_t id)
{
    const std::size_t bit = i * m_width;
    const std::size_t word = bit / 64;
    const unsigned offset = bit % 64;
    const uint64_t value = id & Mask();
    m_words[word] = (m_words[word] & ~(Mask() << offset)) | (value << offset);
    if (offset + m_width > 64) {
        const unsigned spill = offset + m_width - 64;
        m_words[word + 1] = (m_words[word + 1] & ~LowBits(spill)) | (value >> (64 - offset));
    }
}

void PackedIds::Resize(std::size_t size)
{
    if (size < m_size) {
        // What lies beyond the end stays zero, for a later Resize to find.
        const std::size_t bit = size * m_width;
        m_words[bit / 64] &= LowBits(bit % 64);
        for (std::size_t w = bit / 64 + 1; w < m_words.size(); ++w)
            m_words[w] = 0;
    }
    m_size = size;
    m_words.resize(WordsFor(size), 0);
}

void PackedIds::InsertAt(std::size_t i, uint32_t id)
{
    Resize(m_size + 1);
    const std::size_t bit = i * m_width;
    const std::size_t first = bit / 64;
    const unsigned offset = bit % 64;
    // Every bit from bit on moves up by the width, the last words first.
    for (std::size_t w = m_words.size() - 1; w > first; --w)
        m_words[w] = (m_words[w] << m_width) | (m_words[w - 1] >> (64 - m_width));
    const uint64_t keep = LowBits(offset);
    m_words[first] = (m_words[first] & keep) | ((m_words[first] << m_width) & ~keep);
    Set(i, id);
}

void PackedIds::EraseAt(std::size_t i)
{
    const std::size_t bit = i * m_width;
    const std::size_t first = bit / 64;
    const unsigned offset = bit % 64;
    const uint64_t keep = LowBits(offset);
    const std::size_t last = m_words.size() - 1;
    // Every bit above the erased number moves down by the width.
    const uint64_t moved = (m_words[first] >> m_width) | (first < last ? m_words[first + 1] << (64 - m_width) : 0);
    m_words[first] = (m_words[first] & keep) | (moved & ~keep);
    for (std::size_t w = first + 1; w < last; ++w)
        m_words[w] = (m_words[w] >> m_width) | (m_words[w + 1] << (64 - m_width));
    if (last > first)
        m_words[last] >>= m_width;
    Resize(m_size - 1);
}

void PackedIds::Widen(unsigned width)
{
    if (width <= m_width)
        return;
    PackedIds wider;
    wider.m_width = width;
    wider.Resize(m_size);
    ForEach([&](std::size_t i, uint32_t id) { wider.Set(i, id); });
    *this = std::move(wider);
}

void PackedIds::Clear()
{
    *this = PackedIds();
}

std::size_t PackedIds::Collect(const uint8_t* take, int32_t* out) const
{
    // Without a branch on the number: under a half-and-half key every branch would be a
    // guess, and half of them wrong.
    const uint64_t mask = Mask();
    const uint64_t* words = m_words.data();
    std::size_t found = 0;
    for (std::size_t i = 0, bit = 0; i < m_size; ++i, bit += m_width) {
        const std::size_t word = bit / 64;
        const unsigned offset = bit % 64;
        const uint64_t value = ((words[word] >> offset) | ((words[word + 1] << 1) << (63 - offset))) & mask;
        out[found] = static_cast<int32_t>(i);
        found += take[value];
    }
    return found;
}
