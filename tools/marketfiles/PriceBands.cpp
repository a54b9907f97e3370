/*
 * Holds the two band tables as lists, each built once on its first call. Looks a price's width up
 * in a list. Copies both lists and up to ten special widths into the fixed record
 * quor::PriceLimitTable.
 */
#include "PriceBands.h"

#include <cstring>

namespace marketfiles {

const std::vector<Band>& tokyoBands()
{
    static const std::vector<Band> bands = {
        {100, 30},          {200, 50},          {500, 80},           {700, 100},
        {1000, 150},        {1500, 300},        {2000, 400},         {3000, 500},
        {5000, 700},        {7000, 1000},       {10000, 1500},       {15000, 3000},
        {20000, 4000},      {30000, 5000},      {50000, 7000},       {70000, 10000},
        {100000, 15000},    {150000, 30000},    {200000, 40000},     {300000, 50000},
        {500000, 70000},    {700000, 100000},   {1000000, 150000},   {1500000, 300000},
        {2000000, 400000},  {3000000, 500000},  {5000000, 700000},   {7000000, 1000000},
        {10000000, 1500000}, {INT32_MAX, 3000000},
    };
    return bands;
}

const std::vector<Band>& jasdaqBands()
{
    static const std::vector<Band> bands = {
        {100, 30},         {200, 50},         {500, 80},         {1000, 100},
        {1500, 200},       {2000, 300},       {3000, 400},       {5000, 500},
        {10000, 1000},     {20000, 2000},     {30000, 3000},     {50000, 5000},
        {100000, 10000},   {200000, 20000},   {300000, 30000},   {500000, 50000},
        {1000000, 100000}, {2000000, 200000}, {3000000, 300000}, {5000000, 500000},
        {INT32_MAX, 1000000},
    };
    return bands;
}

int32_t bandWidth(const std::vector<Band>& bands, int32_t price)
{
    // Bounds are exclusive: in tokyoBands a price of 100 or 150 finds 200 first and gets 50, one
    // of 200 gets 80.
    for (const Band& band : bands)
        if (band.bound > price && band.width != 0)
            return band.width;
    // In these lists only a price of INT32_MAX passes every bound and gets the last width; an
    // empty list gives 0.
    return bands.empty() ? 0 : bands.back().width;
}

void fillPriceLimitTable(quor::PriceLimitTable& table, const std::vector<uint16_t>& specialCodes,
                         const std::vector<uint16_t>& specialWidths)
{
    // Zeroing leaves every unused bound, width and special slot 0, and SpecialCount 0 when there
    // are no special codes.
    std::memset(&table, 0, sizeof table);
    const auto& one = tokyoBands();
    const auto& two = jasdaqBands();
    table.BandCount1 = uint8_t(one.size());
    table.BandCount2 = uint8_t(two.size());
    for (size_t i = 0; i < one.size(); ++i) {
        table.BandBound1[i] = one[i].bound;
        table.BandWidth1[i] = one[i].width;
    }
    for (size_t i = 0; i < two.size(); ++i) {
        table.BandBound2[i] = two[i].bound;
        table.BandWidth2[i] = two[i].width;
    }
    // At most ten specials are taken, and SpecialCount ends as the number copied, so 12 codes give
    // 10.
    for (size_t i = 0; i < specialCodes.size() && i < 10; ++i) {
        table.SpecialCode[i] = specialCodes[i];
        table.SpecialWidth[i] = specialWidths[i];
        table.SpecialCount = uint16_t(i + 1);
    }
}

} // namespace marketfiles
