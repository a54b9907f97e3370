// The designs name Windows fonts; map them to the IPA fonts of Debian.
#pragma once

namespace app {

void installFontSubstitutions();

} // namespace app
