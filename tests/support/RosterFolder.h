// A RosterFolder is a folder of its own inside the temporary home, for a roster file and whatever
// lies beside it; it is removed with everything in it.
#pragma once

#include "TemporaryHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class RosterFolder {
public:
    RosterFolder()
    {
        std::string templ = TemporaryHome() + "/roster-XXXXXX";
        // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
        // buffer, and templ holds the real path afterwards.
        if (!mkdtemp(templ.data()))
            std::abort();
        m_dir = templ;
    }
    ~RosterFolder()
    {
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing, which inside a
        // destructor would end the program.
        std::filesystem::remove_all(m_dir, ignored);
    }
    RosterFolder(const RosterFolder&) = delete;
    RosterFolder& operator=(const RosterFolder&) = delete;

    const std::filesystem::path& Dir() const { return m_dir; }
    // Returns the roster file: students.bin in the folder.
    std::string Path() const { return (m_dir / "students.bin").string(); }

    static bool WriteFileAt(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return out.good();
    }
    static std::string ReadFileAt(const std::string& path)
    {
        // The file is read whole rather than a character at a time: the long store tests read the
        // roster after every step, and under the sanitizers each character read is checked.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in)
            return {};
        std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    }
    bool WriteFile(const std::string& bytes) const { return WriteFileAt(Path(), bytes); }
    std::string ReadFile() const { return ReadFileAt(Path()); }
    bool FileExists() const { return std::filesystem::exists(Path()); }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path m_dir;
};
