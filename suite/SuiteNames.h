// Texts of the suite's name tables (mutex names, window names).
#pragma once

#include <QByteArray>

#include "quor/records.h"

namespace suite {

// Entry `tool` as CP932 bytes: up to its first zero byte, or all 30 bytes when
// it has none. An out-of-range tool gives an empty text.
QByteArray suiteNameEntry(const quor::SuiteNameTable& table, int tool);

} // namespace suite
