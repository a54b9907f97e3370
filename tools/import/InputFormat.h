// Telling the input formats apart by their header lines, and where each
// column of a price file is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace importer {

enum class InputFormat {
    Unknown,
    ListedIssues,      // 日付,コード,銘柄名,市場・商品区分,33業種コード,...
    MarginList,        // コード,貸借信用区分
    Splits,            // Code,Date,Ratio
    YahooAdjClose,     // Date,Open,High,Low,Close,Adj Close,Volume
    YahooPlain,        // Date,Open,High,Low,Close,Volume
    YahooActions,      // Date,Open,High,Low,Close,Volume,Dividends,Stock Splits
    YahooThreeLine,    // Price,Close,High,Low,Open,Volume / Ticker,7203.T,... / Date,,,,,
    JapaneseDaily,     // 日付,始値,高値,安値,終値,出来高 (CP932 or UTF-8)
    ManyIssuesShort,   // Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor
    ManyIssuesLong,    // Date,Code,Open,High,Low,Close,UpperLimit,LowerLimit,Volume,...
    TickerRows,        // <TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>
};

const char* formatName(InputFormat format);

// Column positions of a price file; -1 = absent.
struct PriceColumns {
    int date = -1, code = -1, open = -1, high = -1, low = -1, close = -1, volume = -1;
    int factor = -1, splits = -1, period = -1;
};

struct Detected {
    InputFormat format = InputFormat::Unknown;
    int headerLines = 0;              // lines before the first row
    std::vector<std::string> columns; // the header's names, UTF-8
    PriceColumns prices;
    std::string ticker;               // the three-line header's ticker
    std::string missing;              // a required column the header lacks
    bool headerTooLong = false;       // a header line beyond kMaxHeaderLine: not read
};

// The longest header line read; a longer one is no header of any format.
constexpr size_t kMaxHeaderLine = 64 * 1024;

// Why a file of format Unknown is not read.
std::string unknownFormatText(const Detected& d);

// From the first lines of a file. A header of a known family that lacks a
// required column comes back with its format and `missing` set.
Detected detectFormat(std::string_view bytes);

} // namespace importer
