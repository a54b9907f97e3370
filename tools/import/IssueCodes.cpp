/*
 * Reads issue codes from the text of price and list files and from file names, and names the codes
 * that are not kept. issueCode trims the text, cuts off the market suffix, passes the rest to
 * quor::parseIssueCode and sorts the result into a CodeFit. skipCode records Skipped and
 * TwoLetters codes in a ParseLog, under the name skippedCodeText gives them.
 */
#include "IssueCodes.h"

#include "CsvText.h"
#include "ImportTypes.h"
#include "quor/issuecode.h"

namespace importer {

namespace {

// The code without blanks around it and without its market suffix.
std::string_view codePart(std::string_view text)
{
    text = trimmed(text);
    return text.substr(0, text.find('.'));
}

} // namespace

CodeFit issueCode(std::string_view text, uint16_t& code)
{
    text = codePart(text);
    const quor::ParsedCode parsed = quor::parseIssueCode(text);
    switch (parsed.form) {
    case quor::CodeForm::Code:
        // A parsed value under kFourDigitCodes that is at most 1300 is Skipped: "1000" is not
        // held.
        if (parsed.code < quor::kFourDigitCodes && parsed.code <= 1300)
            return CodeFit::Skipped;
        code = uint16_t(parsed.code);
        return CodeFit::Ok;
    case quor::CodeForm::ReservedForm:
        return CodeFit::TwoLetters;
    case quor::CodeForm::NotCode:
        break;
    }
    // The five-character form ends in 0 for common stock; other endings are
    // preferred shares and the like, which the four characters cannot tell apart.
    if (text.size() == 5 && text[4] > '0' && text[4] <= '9') {
        const quor::CodeForm first = quor::parseIssueCode(text.substr(0, 4)).form;
        if (first == quor::CodeForm::Code)
            return CodeFit::Skipped;
        if (first == quor::CodeForm::ReservedForm)
            return CodeFit::TwoLetters;
    }
    return CodeFit::NotACode;
}

std::string skippedCodeText(std::string_view text)
{
    text = codePart(text);
    // "10000" ends in 0 and "1000" is a code form, so it is named "1000"; "25935" keeps all five
    // characters.
    if (text.size() == 5 && text[4] == '0' && quor::parseIssueCode(text.substr(0, 4)).form != quor::CodeForm::NotCode)
        text.remove_suffix(1);
    return std::string(text);
}

void skipCode(ParseLog& log, CodeFit fit, std::string_view text)
{
    log.skipCode(skippedCodeText(text), fit == CodeFit::TwoLetters);
}

std::string codeText(int held)
{
    const quor::CodeText chars = quor::codeChars(held);
    return std::string(chars.data(), chars.size());
}

std::string codeTextOfFileName(std::string_view fileName)
{
    // "data/7203.T.csv" drops "data/", then cuts at the first dot, giving "7203".
    const size_t slash = fileName.find_last_of('/');
    if (slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    const size_t dot = fileName.find('.');
    return std::string(fileName.substr(0, dot));
}

} // namespace importer
