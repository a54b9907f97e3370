// The selection dialog's readers of the sibling tools' lists: the issue
// selection result (no header) and the holdings and registration lists
// (32-byte header). A file is taken whole or not at all.
#include <QBuffer>
#include <QByteArray>
#include <algorithm>

#include "quor/issuecode.h"
#include "selection/CodeListFile.h"
#include "quor/issuecode.h"

using namespace selection;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    QBuffer selectionFile(&bytes);
    selectionFile.open(QIODevice::ReadOnly);
    std::array<uint8_t, quor::kCodeSpace> mask{};
    const ListFileStatus selected = readSelectionResult(selectionFile, mask);
    const bool anySet = std::any_of(mask.begin(), mask.end(), [](uint8_t m) { return m != 0; });
    if ((selected != ListFileStatus::Read && anySet) || mask[kEndMarker] != 0)
        __builtin_trap(); // a damaged file sets nothing; "9999" is never a code

    for (const std::size_t maxCodes : {std::size_t(5000), std::size_t(3)}) {
        QBuffer listFile(&bytes);
        listFile.open(QIODevice::ReadOnly);
        std::vector<uint16_t> codes{1, 2};
        const ListFileStatus status = readRegisteredList(listFile, codes, maxCodes);
        if ((status != ListFileStatus::Read && !codes.empty()) || codes.size() > maxCodes)
            __builtin_trap();
        for (const uint16_t code : codes)
            if (code == kEndMarker || !quor::isHeldCode(code))
                __builtin_trap();
    }

    if (size >= std::size_t(kListHeaderSize))
        parseHeaderDate(bytes.constData());
    return 0;
}
