/*
 * Reads a local socket's peer credentials from the kernel and accepts only peers running as the
 * given user.
 */
#include "platform/PeerCheck.h"

namespace platform {

std::optional<ucred> peerCredentials(int socketFd)
{
    ucred cred {};
    socklen_t len = sizeof cred;
    // A negative descriptor or a reply of unexpected length is treated as a failure.
    if (socketFd < 0 || ::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0
        || len != sizeof cred)
        return std::nullopt;
    return cred;
}

bool peerAllowed(const std::optional<ucred>& peer, uid_t self)
{
    return peer && peer->uid == self;
}

} // namespace platform
