#include "IssueCodes.h"

#include "CsvText.h"

namespace importer {

CodeFit issueCode(std::string_view text, uint16_t& code)
{
    text = trimmed(text);
    const size_t dot = text.find('.');
    if (dot != std::string_view::npos)
        text = text.substr(0, dot);
    if (text.size() != 4 && text.size() != 5)
        return CodeFit::NotACode;
    bool digitsOnly = true;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!digit && !letter)
            return CodeFit::NotACode;
        digitsOnly = digitsOnly && digit;
    }
    if (!(text[0] >= '0' && text[0] <= '9'))
        return CodeFit::NotACode;
    if (!digitsOnly)
        return CodeFit::Skipped;
    // The five-digit form ends in 0 for common stock; other endings are
    // preferred shares and the like, which the four digits cannot tell apart.
    if (text.size() == 5 && text[4] != '0')
        return CodeFit::Skipped;
    const int value = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
    if (value <= 1300)
        return CodeFit::Skipped;
    code = uint16_t(value);
    return CodeFit::Ok;
}

std::string codeTextOfFileName(std::string_view fileName)
{
    const size_t slash = fileName.find_last_of('/');
    if (slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    const size_t dot = fileName.find('.');
    return std::string(fileName.substr(0, dot));
}

} // namespace importer
