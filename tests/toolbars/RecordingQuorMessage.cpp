// Records QuorMessage calls instead of showing a modal box.
#include "RecordingQuorMessage.h"

#include "quor/quormsg.h"

// Created on first use and shared by every test in the process; the calls are kept in the order
// they were made.
std::vector<RecordedMessage>& recordedMessages()
{
    static std::vector<RecordedMessage> calls;
    return calls;
}

// Code that calls QuorMessage records into recordedMessages instead: a null caption or first line
// is kept as empty text, the second and third lines only as whether they were null, and every call
// returns 0.
extern "C" int32_t QuorMessage(const char* caption, const char* line1, const char* line2, const char* line3,
                               int32_t kind, int32_t reserved1, int32_t reserved2, uint8_t autoMousePos)
{
    recordedMessages().push_back(RecordedMessage{caption ? caption : "", line1 ? line1 : "", line2 == nullptr,
                                                 line3 == nullptr, kind, reserved1, reserved2, autoMousePos});
    return 0;
}
