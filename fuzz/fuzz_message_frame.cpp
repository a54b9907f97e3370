// The message layer's frames as a peer sends them: a request is taken only
// whole and exact, and what is taken encodes back to the same frame.
#include <QByteArray>
#include <cstring>

#include "platform/MessageFrame.h"

using namespace platform::frame;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto request = decodeRequest(bytes)) {
        if (size != size_t(kRequestSize))
            __builtin_trap();
        // The reserved field is not read back; everything else is.
        QByteArray again = encodeRequest(*request);
        std::memcpy(again.data() + 6, bytes.constData() + 6, 2);
        if (again != bytes)
            __builtin_trap();
    }
    if (const auto reply = decodeReply(bytes)) {
        if (size != size_t(kReplySize))
            __builtin_trap();
        if (decodeReply(encodeReply(*reply)) != reply)
            __builtin_trap();
    }
    return 0;
}
