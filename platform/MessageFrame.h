// The wire form of one window message between processes: a fixed-size request
// frame and a fixed-size reply frame, in the machine's own byte order (both ends
// run on the same machine).
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace platform::frame {

constexpr uint32_t kRequestMagic = 0x4d4b4c56; // "VLKM"
constexpr uint32_t kReplyMagic = 0x524b4c56;   // "VLKR"
constexpr uint16_t kVersion = 1;
constexpr int kRequestSize = 28; // magic, version, reserved, message, wParam, lParam
constexpr int kReplySize = 16;   // magic, version, reserved, result

struct Request {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

QByteArray encodeRequest(const Request& request);
// Empty for a frame of the wrong size, magic or version.
std::optional<Request> decodeRequest(const QByteArray& bytes);

QByteArray encodeReply(int64_t result);
std::optional<int64_t> decodeReply(const QByteArray& bytes);

} // namespace platform::frame
