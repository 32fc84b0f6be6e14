// These keys order texts as a collator's first level orders them (letters and their order, not
// accents or case), built from a table of each character's weights: a text's weights are its
// characters' in turn, unless a contraction of the collator's spans them or a combining mark
// would be reordered, when the collator's own elements give them. Each weight is its place
// among the weights the texts hold (a byte, or two), so that keys are short. Texts with equal
// keys still need the collator to tell them apart.
#pragma once

#include <unicode/ucol.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class PrimaryKeys {
public:
    // Seen tells what texts hold beyond plain ASCII, text by text: the UTF-16 units, and the
    // characters beyond 16 bits (pairs of units), whose weights come from the collator's elements.
    class Seen {
    public:
        void Mark(std::string_view text);
        // Takes in what another saw.
        void Add(const Seen& other);

    private:
        friend class PrimaryKeys;
        std::vector<uint8_t> m_units = std::vector<uint8_t>(65536, 0);
        std::vector<std::u16string> m_pairs;
    };

    // Returns the collator's contractions (texts of more than one unit it weighs as one), or
    // none where they could not all be read.
    static std::optional<std::vector<std::u16string>> Contractions(const UCollator* icu);
    // Makes the table for the characters seen, with the collator's contractions. Without a
    // collator the weights are the UTF-16 units (the C locale's order), and equal keys are
    // equal texts. It returns null where the collator's settings make its first level more than
    // its characters' weights, or its contractions are not known.
    static std::unique_ptr<PrimaryKeys> For(const UCollator* icu, const std::vector<std::u16string>* contractions, Seen seen);

    // Returns the most bytes the key of a text of so many bytes takes.
    std::size_t Room(std::size_t bytes) const;
    // Writes the key of a text to out, which has Room for it; icu is the table's collator or a
    // clone of it. It returns the end of the key, or null when its elements bring a weight the
    // table lacks (or more than the room).
    uint8_t* Write(const UCollator* icu, std::string_view text, uint8_t* out) const;

private:
    enum Kind : uint8_t { kPlain, kStartsContraction, kOwnElements };
    struct Char {
        uint32_t first = 0;  // The character's weights start here in m_ranks.
        uint8_t count = 0;
        Kind kind = kOwnElements;
    };

    void Put(uint32_t rank, std::vector<uint8_t>& arena) const;
    bool AppendElements(const UCollator* icu, const char16_t* units, std::size_t count, std::vector<uint8_t>& arena) const;
    // Tells whether a contraction of the collator starts at units[at].
    template <class Unit> bool ContractionAt(const Unit* units, std::size_t count, std::size_t at) const;
    // Writes the key of units made of the table's characters alone. It returns null where the
    // text needs its own elements.
    template <class Unit> uint8_t* WriteUnits(const Unit* units, std::size_t count, uint8_t* out) const;
    // Does the same for units of a weight each, none starting a contraction; it returns null where they are not.
    uint8_t* WriteSimple(const char16_t* units, std::size_t count, uint8_t* out) const;

    std::vector<Char> m_chars;                   // A UTF-16 unit finds its character here.
    std::array<uint8_t, 0x80> m_asciiByte{};     // An ASCII character of one weight (most are) finds its key byte here, else 0.
    std::array<uint8_t, 0x100> m_inAscii{};      // A text of ASCII alone, where fewer contract, finds the same here.
    std::vector<uint16_t> m_ranks;               // Each character's weights sit here as places among m_weights, from 1.
    std::vector<uint32_t> m_weights;             // Every weight known sits here, ascending.
    std::vector<std::u16string> m_contractions;  // The contractions that start with a character of the texts sit here, sorted.
    std::vector<uint8_t> m_seconds;              // By UTF-16 unit, this tells whether one of them has it second.
    std::vector<uint8_t> m_unitByte;             // A UTF-16 unit of one weight finds its key byte here, else 0.
    std::vector<uint8_t> m_starts;               // By UTF-16 unit, this tells whether one of them starts with it.
    bool m_wide = false;                         // A weight takes two bytes.
    std::size_t m_mostPerChar = 1;               // No character has more weights than this.
};

}  // namespace qm
