/*
 * Reads one fixed-width entry of a suite name table as bytes, stopping at its first zero byte.
 */
#include "suite/SuiteNames.h"

#include <cstring>

namespace suite {

QByteArray suiteNameEntry(const quor::SuiteNameTable& table, int tool)
{
    if (tool < 0 || tool >= quor::kSuiteTools)
        return {};
    const char* entry = table.Names[tool];
    // memchr stops at the entry width, so an entry without a zero is taken whole.
    const void* zero = std::memchr(entry, 0, quor::kSuiteNameLength);
    const qsizetype length = zero ? static_cast<const char*>(zero) - entry : quor::kSuiteNameLength;
    return QByteArray(entry, length);
}

} // namespace suite
