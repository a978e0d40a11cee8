#pragma once

// The test program restarted as a second instance: SenderArgument, the application id, the message in hex.
constexpr const char* SenderArgument = "--send-as-second-instance";

enum eSenderExit : int
{
    SenderAcknowledged = 0,
    SenderFoundNoInstance = 3,
    SenderNotAcknowledged = 4,
};
