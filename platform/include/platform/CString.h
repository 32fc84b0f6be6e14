// CString: the platform's narrow string, a sequence of bytes. The layer treats the bytes
// as UTF-8 at the widget boundary; bytes that are not valid UTF-8 are shown as
// Windows-1252 characters, and a text the user did not change goes back unchanged.
#pragma once

#include "platform/WinDefs.h"

#include <string>
#include <string_view>

class QString;

class CString {
public:
    CString() = default;
    CString(const char* s) : m_s(s ? s : "") {}
    CString(const char* s, int nLength) : m_s(s, nLength > 0 ? static_cast<size_t>(nLength) : 0) {}
    CString(std::string_view s) : m_s(s) {}
    CString(std::string s) : m_s(std::move(s)) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const char* GetString() const { return m_s.c_str(); }
    const char* c_str() const { return m_s.c_str(); }
    operator LPCTSTR() const { return m_s.c_str(); }
    operator std::string_view() const { return m_s; }
    const std::string& Bytes() const { return m_s; }
    std::string& Bytes() { return m_s; }

    CString& operator=(const char* s) { m_s = s ? s : ""; return *this; }
    CString& operator+=(const CString& o) { m_s += o.m_s; return *this; }
    CString& operator+=(const char* s) { if (s) m_s += s; return *this; }
    CString& operator+=(char c) { m_s += c; return *this; }
    friend CString operator+(CString a, const CString& b) { a += b; return a; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

    // Loads string resource nID (see ResourceRegistry.h); FALSE when it is not registered.
    BOOL LoadString(UINT nID);

private:
    std::string m_s;
};

namespace qm {

// Bytes -> the text a widget shows: valid UTF-8 sequences as they are, every other byte
// as its Windows-1252 character.
QString BytesToDisplay(std::string_view bytes);
// Shown text -> bytes (UTF-8).
std::string DisplayToBytes(const QString& text);
// Whether the bytes are valid UTF-8 throughout.
bool IsValidUtf8(std::string_view bytes);

}  // namespace qm
