// A scripted STDComm for the request procedures: every RWcomm takes the next
// scripted reply (or asks a responder) and records what was asked.
#pragma once

#include "device/comm_link.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::test {

struct SentRequest {
    std::string addr, subAddr, cmdType, item, data;
    int16_t tries;
    int32_t timeOut;
    int clearsBefore; // buffer clears since the previous request
};

class FakeLink final : public CommLink {
public:
    std::deque<std::string> replies; // used before `responder`
    std::function<std::string(const SentRequest&)> responder;
    std::vector<SentRequest> sent;

    void setTimeOut(int32_t ms) override { m_timeOut = ms; }
    void RecvBufClear() override { ++m_clears; }
    void SendBufClear() override { ++m_clears; }
    std::string RWcomm(const std::string& addr, const std::string& subAddr, const std::string& cmdType,
                       const std::string& item, const std::string& data, int16_t tries) override
    {
        sent.push_back({addr, subAddr, cmdType, item, data, tries, m_timeOut, m_clears});
        m_clears = 0;
        if (!replies.empty()) {
            std::string r = replies.front();
            replies.pop_front();
            return r;
        }
        return responder ? responder(sent.back()) : std::string();
    }
    // The standard layout: characters 9 to L-3.
    std::string GetNData(const std::string& reply, int16_t n) const override
    {
        if (reply.size() < 15)
            return {};
        const std::string field = reply.substr(8, reply.size() - 11);
        if (n == 0)
            return field;
        const size_t from = static_cast<size_t>(n - 1) * 4;
        return from + 4 <= field.size() ? field.substr(from, 4) : std::string();
    }
    int16_t isDataNum(const std::string& reply) const override
    {
        return reply.size() < 15 ? 0 : static_cast<int16_t>((reply.size() - 11) / 4);
    }

private:
    int32_t m_timeOut = 100;
    int m_clears = 0;
};

// Replies as a unit would send them (checksums are not looked at by the procedures).
inline std::string ackValue(const std::string& item, const std::string& hex4)
{
    return std::string("\x06") + "   " + item + hex4 + "00\x03";
}
inline std::string ackWrite(const std::string& item) { return std::string("\x06") + "  P" + item + "00\x03"; }
inline std::string nakReply(const std::string& item) { return std::string("\x15") + "   " + item + "0400\x03"; }
inline const std::string kEscReply = "\x1B";

} // namespace vantrel::test
