/*
 * Converts each UTF-8 text to the suite's CP932 bytes and passes them to the bound message
 * procedures, keeping a null line null.
 */
#include "app/SuiteMessages.h"

#include "quor/quormsg.h"
#include "suite/Cp932.h"

namespace app {

namespace {
struct Text {
    // The converted bytes live as long as the Text, so each pointer get hands to QuorMessage stays
    // valid through the call.
    explicit Text(const char* utf8) : isNull(utf8 == nullptr), bytes(utf8 ? suite::cp932(utf8) : QByteArray()) {}
    const char* get() const { return isNull ? nullptr : bytes.constData(); }
    bool isNull;
    QByteArray bytes;
};
} // namespace

void quorMessage(const char* caption, const char* line1, const char* line2, const char* line3,
                 int32_t kind, uint8_t autoMousePos)
{
    const Text c(caption), l1(line1), l2(line2), l3(line3);
    ::QuorMessage(c.get(), l1.get(), l2.get(), l3.get(), kind, 0, 0, autoMousePos);
}

void quorErrorMessage(const char* libraryFile, int32_t code) { ::QuorErrorMessage(libraryFile, code); }

} // namespace app
