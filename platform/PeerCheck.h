// Who may talk to this user's message endpoints: processes of the same user
// only, judged on the credentials the kernel recorded when the peer connected.
#pragma once

#include <optional>
#include <sys/socket.h>
#include <sys/types.h>

namespace platform {

// The peer's credentials of a connected local socket; empty when the kernel
// cannot tell them.
std::optional<ucred> peerCredentials(int socketFd);

// Whether a peer with these credentials is answered by a process of `self`.
bool peerAllowed(const std::optional<ucred>& peer, uid_t self);

} // namespace platform
