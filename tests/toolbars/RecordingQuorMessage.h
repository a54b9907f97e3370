/*
 * Declares the record of one QuorMessage call and the shared list that collects them in order.
 */
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

struct RecordedMessage {
    QByteArray caption;
    QByteArray line1;
    bool line2Null;
    bool line3Null;
    int32_t kind;
    int32_t reserved1;
    int32_t reserved2;
    uint8_t autoMousePos;
};

std::vector<RecordedMessage>& recordedMessages();
