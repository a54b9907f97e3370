// What a PQUORSTD code means, for the command-line tools: the message box's
// meaning (PQUORMSG) in English, with the store (its file or its server) where the code is about
// it, what to do, and the code number for reference.
#pragma once

#include <QString>
#include <cstdint>

namespace suite {

// storeName: the market store the code speaks of, as storeName() gives it.
QString storeErrorText(int32_t code, const QString& storeName);

// The data folder's store for a message: its market.db, or the server that
// its store.conf names (never a password or other secret of the connection).
QString storeName(const QString& dataRoot);

} // namespace suite
