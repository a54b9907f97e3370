// The store's reading of the sibling tools' list files (PCSEL, MEICODE,
// CREGIST, K7 recommended): counts, titles and header dates from any bytes.
#include <string>

#include "ListFiles.h"
#include "quor/issuecode.h"
#include "quor/quorerrors.h"
#include "quor/issuecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    using quorstd::ListKind;
    for (const ListKind kind :
         {ListKind::Selection, ListKind::Holdings, ListKind::Registration, ListKind::Recommended}) {
        quorstd::ListContents contents;
        const int rc = quorstd::parseListFile(bytes, kind, contents);
        if (rc != quor::Ok && rc != quor::ErrFileDamaged)
            __builtin_trap();
        // Every counted record is a code of four characters, so never more codes than records.
        if (contents.codes.size() > size / 4)
            __builtin_trap();
        for (const uint16_t code : contents.codes)
            if (code == 9999 || !quor::isHeldCode(code)) // skipped or the end, never a code
                __builtin_trap();
        if (kind == ListKind::Recommended) {
            const int32_t ymd = quorstd::listHeaderDate(contents.header);
            quorstd::oleDateFromYmd(ymd);
        }
    }
    return 0;
}
