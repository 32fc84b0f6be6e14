// A column holds the texts a collation orders, read where they lie: a field of an array of records, or a list.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace qm {

// The texts to order are fields of up to width bytes, one every stride bytes from first on,
// each ending at its first NUL, as an array of records holds them; or they are a list of texts.
class TextColumn {
public:
    TextColumn(const char* first, std::size_t stride, std::size_t width, std::size_t count)
        : m_first(first), m_stride(stride), m_width(width), m_count(count)
    {
    }
    explicit TextColumn(const std::vector<std::string_view>& texts) : m_list(&texts), m_count(texts.size()) {}

    std::size_t size() const { return m_count; }
    std::string_view operator[](std::size_t i) const
    {
        if (m_list)
            return (*m_list)[i];
        const char* field = m_first + i * m_stride;
        const void* end = std::memchr(field, '\0', m_width);
        return {field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : m_width};
    }
    // Returns where the text starts, for fetching it into the caches ahead.
    const char* Start(std::size_t i) const { return m_list ? (*m_list)[i].data() : m_first + i * m_stride; }

private:
    const std::vector<std::string_view>* m_list = nullptr;
    const char* m_first = nullptr;
    std::size_t m_stride = 0;
    std::size_t m_width = 0;
    std::size_t m_count;
};

}  // namespace qm
