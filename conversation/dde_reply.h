#pragma once

#include <string>

// The answer to one request: refused requests (empty ones) carry no reply;
// accepted ones carry the command word as sent and the reply text.
struct DdeReply {
    bool accepted = false;
    std::string item;
    std::string data;
};
