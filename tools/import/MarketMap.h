// Today's (and the older) market names of the exchange's listed-issues table
// mapped onto the list's market numbers, attributes and membership files.
#pragma once

#include <cstdint>
#include <string>

namespace importer {

// The attribute's market numbers (its magnitude less the marks).
enum MarketNumber : int { Large = 1, Mid = 2, Small = 3, Second = 4, Mothers = 5, Jasdaq = 9, Foreign = 10 };

// Margin trading: 0 none, 1 信用 (margin trading), 2 貸借 (also lendable).
enum Margin : int { NoMargin = 0, MarginTrading = 1, MarginLending = 2 };

struct MarketPlace {
    int market = Small;
    bool known = false; // false: the name is not one of the table's
};

// 市場・商品区分 and 規模区分 (size class) of one row.
MarketPlace marketOf(const std::string& marketName, const std::string& sizeClass);

// The signed attribute: negative for margin trading (the second "*" and
// TOSHIN.DAT), plus 20 for lendable issues (the first "*").
int8_t attributeOf(int market, int margin);
int marketOfAttribute(int8_t attribute);
int marginOfAttribute(int8_t attribute);

// 貸借銘柄 / 信用銘柄 (and the short forms) as a Margin; -1 when not read.
int marginOf(const std::string& text);

// Index 0..10 into kMembershipFiles: the file of a market number.
int membershipFileOf(int market);

} // namespace importer
