#pragma once
// The text of an INI file as the profile functions read it, edited in memory: the agent reads and
// writes its queue file through one checked handle, never by its path, so it cannot use those
// functions. Sections and keys match case-insensitively, keys and values lose the blanks around them,
// and a value in double quotes loses them; the first section of a name and its first key count.
// Lines that are not edited keep their bytes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace agent
{
class IniText
{
public:
    explicit IniText(std::string_view text);

    // Every section header's name, in the file's order, repeated names included.
    std::vector<std::string> SectionNames() const;
    std::string Value(std::string_view section, std::string_view key) const;
    // Removes each section, header and keys, whose name `which` picks.
    void RemoveSections(const std::function<bool(std::string_view)>& which);
    // Replaces the key's value, or adds the key at the end of the section, or the section at the end.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Lines end in CR LF.
    std::string Text() const;

private:
    // The index of the first header of `section`, or of the line past the end.
    size_t FindSection(std::string_view section) const;
    // The line past the last line of the section whose header is at `header`.
    size_t SectionEnd(size_t header) const;

    std::vector<std::string> m_lines;
};
} // namespace agent
