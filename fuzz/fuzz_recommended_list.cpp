// The recommended lists (RESULT/K37/K7*.COD): a 32-byte header with the data
// date, then up to 5000 codes; a damaged file leaves its list empty.
#include <QBuffer>
#include <QByteArray>

#include "selection/RecommendedLists.h"
#include "quor/issuecode.h"

using namespace selection;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RecommendedLists& lists = recommendedLists();
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const std::optional<int32_t> date : {std::optional<int32_t>(), std::optional<int32_t>(20051215)}) {
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        const ListFileStatus status = lists.readList(file, 3, 5, 7, date);
        const uint16_t count = lists.count(3, 5, 7);
        if (count > kRecommendedCodes || (status != ListFileStatus::Read && count != 0))
            __builtin_trap();
        const auto& codes = lists.codes(3, 5, 7);
        for (int i = 0; i < count; ++i)
            if (codes[size_t(i)] == kEndMarker || !quor::isHeldCode(codes[size_t(i)]))
                __builtin_trap();
    }
    return 0;
}
