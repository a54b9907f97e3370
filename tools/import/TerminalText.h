#pragma once

#include <string>
#include <string_view>

namespace importer {

// Text from a file, an archive or the service, made safe for a terminal or the journal: control
// characters (C0, DEL and the C1 range) and bytes that are not UTF-8 become visible escapes
// (\n, \t, \x1b, \u009b), so a name can neither move the cursor nor forge a line of its own.
std::string printableText(std::string_view text);

} // namespace importer
