/*
 * Holds an INI file as a vector of lines, each without its LF and one trailing CR. Lookups scan
 * the lines: a section runs from its header to the next header, and the first case-insensitive
 * match wins. Edits change the vector, and Text joins it again.
 */
#include "IniText.h"

#include <algorithm>
#include <cctype>

namespace agent
{
namespace
{
std::string_view Trim(std::string_view text)
{
    // Only space, tab and CR count as blanks; other whitespace stays part of a name or value.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

// A header's name, or false for any other line.
bool HeaderName(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    // A header without ']' takes the rest of the line as its name: "[AP3" names AP3.
    name = Trim(line.substr(0, line.find(']')));
    return true;
}

// A key line's key and value; false for blank lines and comments.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    line = Trim(line);
    if (line.empty() || line.front() == ';')
        return false;
    const size_t equals = line.find('=');
    // A line without '=' is a key with an empty value; a ';' after the start stays part of the
    // value.
    key = Trim(line.substr(0, equals));
    value = equals == std::string_view::npos ? std::string_view() : Trim(line.substr(equals + 1));
    // Example: "" becomes empty, and "a"b" becomes a"b.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return true;
}
} // namespace

IniText::IniText(std::string_view text)
{
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_lines.emplace_back(line);
        // A trailing LF adds no empty line, and a last line without LF is kept; Text then ends it
        // with CR LF.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

std::vector<std::string> IniText::SectionNames() const
{
    std::vector<std::string> names;
    std::string_view name;
    for (const std::string& line : m_lines)
        if (HeaderName(line, name))
            names.emplace_back(name);
    return names;
}

size_t IniText::FindSection(std::string_view section) const
{
    std::string_view name;
    for (size_t n = 0; n < m_lines.size(); ++n)
        if (HeaderName(m_lines[n], name) && SameName(name, section))
            return n;
    return m_lines.size();
}

size_t IniText::SectionEnd(size_t header) const
{
    std::string_view name;
    size_t n = header + 1;
    // Blank lines and comments before the next header belong to this section.
    while (n < m_lines.size() && !HeaderName(m_lines[n], name))
        ++n;
    return n;
}

std::string IniText::Value(std::string_view section, std::string_view key) const
{
    const size_t header = FindSection(section);
    if (header == m_lines.size())
        return {};
    std::string_view name, value;
    for (size_t n = header + 1; n < SectionEnd(header); ++n)
        if (KeyValue(m_lines[n], name, value) && SameName(name, key))
            return std::string(value);
    return {};
}

void IniText::RemoveSections(const std::function<bool(std::string_view)>& which)
{
    std::vector<std::string> kept;
    bool removing = false;
    std::string_view name;
    for (std::string& line : m_lines)
    {
        // The flag changes only at headers, so lines before the first header are always kept, and
        // a removed section takes its trailing blank lines and comments with it.
        if (HeaderName(line, name))
            removing = which(name);
        if (!removing)
            kept.push_back(std::move(line));
    }
    m_lines = std::move(kept);
}

void IniText::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string line = std::string(key) + "=" + std::string(value);
    const size_t header = FindSection(section);
    if (header == m_lines.size())
    {
        // A missing section is appended at the end, with no blank line before it.
        m_lines.push_back("[" + std::string(section) + "]");
        m_lines.push_back(line);
        return;
    }
    const size_t end = SectionEnd(header);
    std::string_view name, old;
    for (size_t n = header + 1; n < end; ++n)
        if (KeyValue(m_lines[n], name, old) && SameName(name, key))
        {
            m_lines[n] = line;
            return;
        }
    // After the section's last key, before the blank lines that part it from the next one.
    size_t at = end;
    // Example: header at 0, keys at 1 and 2, a blank at 3 and the next header at 4: end is 4, at
    // stops at 3, and the key goes between the keys and the blank.
    while (at > header + 1 && Trim(m_lines[at - 1]).empty())
        --at;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), line);
}

std::string IniText::Text() const
{
    std::string text;
    for (const std::string& line : m_lines)
        text += line + "\r\n";
    return text;
}
} // namespace agent
