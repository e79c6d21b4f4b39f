// The members of STDComm that the device command layer uses. The component
// wrapper implements it; tests of the request procedures use a scripted fake.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace vantrel {

// A failing call of the component: its error number and description, and
// the facts behind it as the component gives them.
struct CommError {
    CommError(int32_t number, std::string description) : CommError(number, std::move(description), number, 0, {}, {}) {}
    CommError(int32_t number, std::string description, int32_t cause, int systemError, std::string reason,
              std::string device)
        : number(number), description(std::move(description)), cause(cause), systemError(systemError),
          reason(std::move(reason)), device(std::move(device))
    {}

    int32_t number;
    std::string description;
    int32_t cause;      // the port's number behind an open failure
    int systemError;    // errno of the system call that failed; 0 none
    std::string reason; // what failed, in the system's words ("Permission denied")
    std::string device; // the device path the port resolved to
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
