// The members of STDComm that the device command layer uses. The component
// wrapper implements it; tests of the request procedures use a scripted fake.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// A failing call of the component: its error number and description.
struct CommError {
    int32_t number;
    std::string description;
};

class CommLink {
public:
    virtual ~CommLink() = default;
    virtual void setTimeOut(int32_t ms) = 0;
    virtual void RecvBufClear() = 0;
    virtual void SendBufClear() = 0;
    virtual std::string RWcomm(const std::string& addr, const std::string& subAddr, const std::string& cmdType,
                               const std::string& item, const std::string& data, int16_t tries) = 0;
    virtual std::string GetNData(const std::string& reply, int16_t n) const = 0;
    virtual int16_t isDataNum(const std::string& reply) const = 0;
};

} // namespace vantrel
