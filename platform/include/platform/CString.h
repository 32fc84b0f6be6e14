// CString is the platform's narrow string, a sequence of bytes. The layer treats the bytes as
// UTF-8 at the widget boundary; bytes that are not valid UTF-8 are shown as Windows-1252
// characters, and a text the user did not change goes back unchanged.
#pragma once

#include "platform/WinDefs.h"
#include "text/BytesAsText.h"

#include <cstddef>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* s) : m_s(s ? s : "") {}
    CString(std::string_view s) : m_s(s) {}
    CString(std::string s) : m_s(std::move(s)) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const char* GetString() const { return m_s.c_str(); }
    operator LPCTSTR() const { return m_s.c_str(); }
    const std::string& Bytes() const { return m_s; }
    std::string& Bytes() { return m_s; }

    CString& operator=(const char* s)
    {
        m_s = s ? s : "";
        return *this;
    }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }

    // Loads string resource nID (see ResourceRegistry.h); it returns FALSE when it is not registered.
    BOOL LoadString(UINT nID);

private:
    std::string m_s;
};
