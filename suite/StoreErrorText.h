// What a PQUORSTD code means, for the command-line tools: the message box's
// meaning (PQUORMSG) in English, with the store file where the code is about
// it, what to do, and the code number for reference.
#pragma once

#include <QString>
#include <cstdint>

namespace suite {

// storeFile: the market database the code speaks of (DataRoot/market.db).
QString storeErrorText(int32_t code, const QString& storeFile);

} // namespace suite
