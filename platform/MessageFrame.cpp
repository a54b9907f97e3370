/*
 * Packs and unpacks the fixed request and reply frames field by field with memcpy, so no struct
 * padding or alignment enters the wire form. Each frame starts with its magic, the version and a
 * zero reserved field, followed by its payload. Decoding checks size, magic and version before
 * reading the payload.
 */
#include "platform/MessageFrame.h"

#include <cstring>

namespace platform::frame {

namespace {
// Writes the bytes of value at `at` and moves `at` past them; the caller must size the buffer.
template <class T>
void put(char*& at, T value)
{
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
}

template <class T>
T take(const char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}
} // namespace

QByteArray encodeRequest(const Request& request)
{
    // The fields take 4+2+2+4+8+8 = 28 bytes, which fills kRequestSize exactly.
    QByteArray bytes(kRequestSize, '\0');
    char* at = bytes.data();
    put(at, kRequestMagic);
    put(at, kVersion);
    put(at, uint16_t{0});
    put(at, request.message);
    put(at, request.wParam);
    put(at, request.lParam);
    return bytes;
}

std::optional<Request> decodeRequest(const QByteArray& bytes)
{
    if (bytes.size() != kRequestSize)
        return std::nullopt;
    const char* at = bytes.constData();
    if (take<uint32_t>(at) != kRequestMagic || take<uint16_t>(at) != kVersion)
        return std::nullopt;
    // The reserved field is skipped and its value ignored.
    take<uint16_t>(at);
    Request request;
    request.message = take<uint32_t>(at);
    request.wParam = take<uint64_t>(at);
    request.lParam = take<int64_t>(at);
    return request;
}

QByteArray encodeReply(int64_t result)
{
    QByteArray bytes(kReplySize, '\0');
    char* at = bytes.data();
    put(at, kReplyMagic);
    put(at, kVersion);
    put(at, uint16_t{0});
    // The fields take 4+2+2+8 = 16 bytes, which is kReplySize.
    put(at, result);
    return bytes;
}

std::optional<int64_t> decodeReply(const QByteArray& bytes)
{
    if (bytes.size() != kReplySize)
        return std::nullopt;
    const char* at = bytes.constData();
    if (take<uint32_t>(at) != kReplyMagic || take<uint16_t>(at) != kVersion)
        return std::nullopt;
    take<uint16_t>(at);
    return take<int64_t>(at);
}

} // namespace platform::frame
