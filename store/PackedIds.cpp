/*
 * Keeps a sequence of small numbers packed at a few bits each, in blocks of kBlock numbers that
 * each have their own width. Set touches one block, while InsertAt and EraseAt shift all later
 * numbers by one place and carry one number across each block boundary. A number too wide for its
 * block makes only that block be repacked. Places past the end are kept zero, so that growing
 * finds zeroes there.
 */
#include "PackedIds.h"

#include <algorithm>
#include <bit>

namespace {

// Returns the bits of a word below offset.
uint64_t LowBits(unsigned offset)
{
    // Offset 0 is a case of its own because a shift by all 64 bits is undefined.
    return offset == 0 ? 0 : ~uint64_t{0} >> (64 - offset);
}

unsigned BitsOf(uint32_t id)
{
    return std::max(1u, static_cast<unsigned>(std::bit_width(id)));
}

}  // namespace

void PackedIds::Block::Put(std::size_t i, uint32_t id)
{
    const std::size_t bit = i * width;
    const std::size_t word = bit / 64;
    const unsigned offset = bit % 64;
    const uint64_t value = id & Mask();
    words[word] = (words[word] & ~(Mask() << offset)) | (value << offset);
    // The number runs on into the next word: at width 13, number 44 starts at bit 572, offset 60
    // of word 8, so its low 4 bits go there and the other 9 into word 9.
    if (offset + width > 64) {
        const unsigned spill = offset + width - 64;
        words[word + 1] = (words[word + 1] & ~LowBits(spill)) | (value >> (64 - offset));
    }
}

void PackedIds::Block::Widen(unsigned bits)
{
    if (bits <= width)
        return;
    Block wider(bits);
    for (std::size_t i = 0; i < kBlock; ++i)
        wider.Put(i, Get(i));
    *this = std::move(wider);
}

uint32_t PackedIds::Block::ShiftUp(std::size_t i, uint32_t id)
{
    // The last number is read before the shift pushes it out, for InsertAt to carry into the next
    // block.
    const uint32_t out = Get(kBlock - 1);
    const std::size_t bit = i * width;
    const std::size_t first = bit / 64;
    const unsigned offset = bit % 64;
    const std::size_t last = words.size() - 2;  // The spare word stays zero.
    // Every bit from bit on moves up by the width, the last words first.
    for (std::size_t w = last; w > first; --w)
        words[w] = (words[w] << width) | (words[w - 1] >> (64 - width));
    const uint64_t keep = LowBits(offset);
    words[first] = (words[first] & keep) | ((words[first] << width) & ~keep);
    Put(i, id);
    return out;
}

void PackedIds::Block::ShiftDown(std::size_t i, uint32_t id)
{
    const std::size_t bit = i * width;
    const std::size_t first = bit / 64;
    const unsigned offset = bit % 64;
    const uint64_t keep = LowBits(offset);
    const std::size_t last = words.size() - 2;
    // Every bit above the erased number moves down by the width.
    const uint64_t moved = (words[first] >> width) | (first < last ? words[first + 1] << (64 - width) : 0);
    words[first] = (words[first] & keep) | (moved & ~keep);
    for (std::size_t w = first + 1; w < last; ++w)
        words[w] = (words[w] >> width) | (words[w + 1] << (64 - width));
    if (last > first)
        words[last] >>= width;
    Put(kBlock - 1, id);
}

void PackedIds::Block::ZeroFrom(std::size_t i)
{
    const std::size_t bit = i * width;
    words[bit / 64] &= LowBits(bit % 64);
    std::fill(words.begin() + static_cast<std::ptrdiff_t>(bit / 64 + 1), words.end(), 0);
}

void PackedIds::Set(std::size_t i, uint32_t id)
{
    Block& block = m_blocks[i / kBlock];
    // The block goes at least to the width for new blocks, so that it is not repacked again for
    // each further bit.
    if (id > block.Mask())
        block.Widen(std::max(m_width, BitsOf(id)));
    block.Put(i % kBlock, id);
}

void PackedIds::Resize(std::size_t size)
{
    const std::size_t blocks = (size + kBlock - 1) / kBlock;
    // What lies beyond the end stays zero, for a later Resize to find.
    if (size < m_size && size % kBlock != 0)
        m_blocks[size / kBlock].ZeroFrom(size % kBlock);
    if (blocks < m_blocks.size())
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(blocks), m_blocks.end());
    while (m_blocks.size() < blocks)
        m_blocks.emplace_back(m_width);
    m_size = size;
}

void PackedIds::InsertAt(std::size_t i, uint32_t id)
{
    // The place added at the end is zero, so what the last block pushes out is a zero and can be
    // dropped.
    Resize(m_size + 1);
    uint32_t carried = id;
    for (std::size_t b = i / kBlock; b < m_blocks.size(); ++b) {
        Block& block = m_blocks[b];
        if (carried > block.Mask())
            block.Widen(std::max(m_width, BitsOf(carried)));
        carried = block.ShiftUp(b == i / kBlock ? i % kBlock : 0, carried);
    }
}

void PackedIds::EraseAt(std::size_t i)
{
    for (std::size_t b = i / kBlock; b < m_blocks.size(); ++b) {
        // The next block's first number is read before that block shifts in its turn. The last
        // block takes 0, which keeps the place past the end zero.
        const uint32_t next = b + 1 < m_blocks.size() ? m_blocks[b + 1].Get(0) : 0;
        Block& block = m_blocks[b];
        if (next > block.Mask())
            block.Widen(std::max(m_width, BitsOf(next)));
        block.ShiftDown(b == i / kBlock ? i % kBlock : 0, next);
    }
    Resize(m_size - 1);
}

void PackedIds::Widen(unsigned width)
{
    if (width <= m_width)
        return;
    m_width = width;  // This width is for new blocks; the others grow when a number needs it.
}

void PackedIds::Clear()
{
    *this = PackedIds();
}

std::size_t PackedIds::Collect(const uint8_t* take, int32_t* out) const
{
    // The count takes no branch on the number: under a half-and-half key every branch would be
    // a guess, and half of them wrong.
    std::size_t found = 0;
    for (std::size_t b = 0; b * kBlock < m_size; ++b) {
        const Block& block = m_blocks[b];
        const uint64_t mask = block.Mask();
        const uint64_t* words = block.words.data();
        const unsigned width = block.width;
        const std::size_t first = b * kBlock, count = std::min(kBlock, m_size - first);
        for (std::size_t i = 0, bit = 0; i < count; ++i, bit += width) {
            const std::size_t word = bit / 64;
            const unsigned offset = bit % 64;
            // The left shift is split in two because at offset 0 it comes to 64 bits, undefined as
            // a single shift; split, it gives 0. The next word is read even for a block's last
            // number, which the spare word allows.
            const uint64_t value = ((words[word] >> offset) | ((words[word + 1] << 1) << (63 - offset))) & mask;
            // A position stays only if take adds 1, so marks must be 0 or 1. With marks 0, 1, 1
            // for three records, out[0] gets 0 and then 1, and out[1] gets 2.
            out[found] = static_cast<int32_t>(first + i);
            found += take[value];
        }
    }
    return found;
}
