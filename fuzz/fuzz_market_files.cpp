// Membership files (Data/*.DAT): any bytes, applied under every tag.
#include <QByteArray>

#include "market/MarketFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    static const int tags[] = {1, 10, 11, 255, 0};
    for (const int tag : tags) {
        market::CodeTable table{};
        market::applyMarketRecords(bytes, tag, table);
        // Entry 9999 is the end record: no file ever sets it.
        if (table[market::kEndOfListCode] != 0)
            __builtin_trap();
    }
    return 0;
}
