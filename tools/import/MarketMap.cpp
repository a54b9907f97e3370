/*
 * Turns the listed-issues table's market and size-class text into market numbers, packs market and
 * margin into one signed attribute and back, and picks each market's membership file. The market
 * tests run in order, so a name matching two tests takes the earlier one.
 */
#include "MarketMap.h"

#include <cstdlib>

namespace importer {

namespace {

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

} // namespace

MarketPlace marketOf(const std::string& name, const std::string& sizeClass)
{
    MarketPlace place;
    place.known = true;
    if (has(name, "外国株")) {
        place.market = Foreign;
    } else if (has(name, "JASDAQ")) {
        place.market = Jasdaq;
    } else if (has(name, "プライム") || has(name, "市場第一部")) {
        // Prime names split by size class: Core30 or Large70 gives Large, Mid400 Mid, anything
        // else Small.
        place.market = has(sizeClass, "Core30") || has(sizeClass, "Large70") ? Large
                       : has(sizeClass, "Mid400")                          ? Mid
                                                                           : Small;
    } else if (has(name, "スタンダード") || has(name, "市場第二部") || has(name, "PRO Market")) {
        place.market = Second;
    } else if (has(name, "グロース") || has(name, "マザーズ")) {
        place.market = Mothers;
    } else if (has(name, "ETF") || has(name, "ETN") || has(name, "REIT") || has(name, "ファンド")
               || has(name, "出資証券") || has(name, "その他")) {
        // Funds trade on the main market; its small-size file has room for them.
        // The data service files them all under その他.
        place.market = Small;
    } else {
        // An unrecognised name still gets Small but is marked unknown so callers can count it.
        place.market = Small;
        place.known = false;
    }
    return place;
}

int8_t attributeOf(int market, int margin)
{
    // Example: Small (3) lendable gives 3 + 20 = 23, negated to -23; Small with margin trading
    // gives -3; no margin leaves 3.
    int value = market + (margin == MarginLending ? 20 : 0);
    if (margin == MarginTrading || margin == MarginLending)
        value = -value;
    return int8_t(value);
}

int marketOfAttribute(int8_t attribute)
{
    const int m = std::abs(int(attribute));
    // Foreign (10) is not above 10 and comes back unchanged; -23 gives 23, then 3.
    return m > 20 ? m - 20 : m > 10 ? m - 10 : m;
}

int marginOfAttribute(int8_t attribute)
{
    if (attribute >= 0)
        return NoMargin;
    // Any negative attribute is margin trading or lendable; a magnitude above 20 means lendable,
    // so -23 is lending and -3 trading.
    return -attribute > 20 ? MarginLending : MarginTrading;
}

int marginOf(const std::string& text)
{
    // 貸借 is tested before 信用 so text holding both counts as lendable.
    if (has(text, "貸借"))
        return MarginLending;
    if (has(text, "信用"))
        return MarginTrading;
    if (text.empty() || text == "-" || has(text, "なし") || has(text, "その他"))
        return NoMargin;
    // Any other text is unread, so the caller can fall back to another source.
    return -1;
}

int membershipFileOf(int market)
{
    switch (market) {
    case Large: return 0;    // TOSYO1A.DAT
    case Mid: return 1;      // TOSYO1B.DAT
    case Small: return 2;    // TOSYO1C.DAT
    case Second: return 3;   // TOSYO2.DAT
    case Mothers: return 4;  // MOTHERS.DAT
    case Jasdaq: return 8;   // TENTOU.DAT
    case Foreign: return 9;  // GAIKOK.DAT
    // Market numbers with no membership file of their own give -1 and are listed in none.
    default: return -1;
    }
}

} // namespace importer
