// CP932 texts of the suite's C interface.
#pragma once

#include <QString>

namespace quormsg {

// A null pointer gives a null QString, so callers can tell null from "".
QString fromCp932(const char* text);
// At most maxBytes bytes, ended earlier by a zero byte.
QString fromCp932Field(const char* field, int maxBytes);

} // namespace quormsg
