// The exchange's listed-issues table and the margin list, read from bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ImportTypes.h"

namespace importer {

struct ListedIssue {
    uint16_t code = 0;     // as held (quor/issuecode.h)
    std::string name;      // UTF-8
    std::string market;    // 市場・商品区分
    std::string sizeClass; // 規模区分
    int margin = -1;       // Margin, -1 = the table does not say
};

// 日付,コード,銘柄名,市場・商品区分,...,規模区分 in UTF-8 or CP932; an optional
// 貸借信用区分 (or 信用区分) column gives the margin marks.
bool parseListedIssues(std::string_view bytes, const std::string& fileName,
                       std::map<uint16_t, ListedIssue>& out, ParseLog& log);

// コード,貸借信用区分: the margin marks of each listed code.
bool parseMarginList(std::string_view bytes, const std::string& fileName, std::map<uint16_t, int>& out,
                     ParseLog& log);

} // namespace importer
