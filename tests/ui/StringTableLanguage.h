#pragma once
// The shipped string table beside the test executable, read in a chosen system language for as long
// as this lives.
#include "shell/Seams.h"
#include "text/StringTable.h"

#include <memory>

class StringTableLanguage
{
public:
    explicit StringTableLanguage(LANGID language)
    {
        s_language = language;
        g_pfnSystemLanguage = [] { return s_language; };
        m_table = std::make_unique<CStringTable>();
    }
    ~StringTableLanguage()
    {
        m_table.reset();
        g_pfnSystemLanguage = &SystemDefaultLanguage;
    }
    StringTableLanguage(const StringTableLanguage&) = delete;
    StringTableLanguage& operator=(const StringTableLanguage&) = delete;

    static constexpr LANGID kEnglish = 0x0409;
    static constexpr LANGID kArabic = 0x0401;

private:
    static inline LANGID s_language = 0;
    std::unique_ptr<CStringTable> m_table;
};
