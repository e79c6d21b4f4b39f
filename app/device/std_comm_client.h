// The program's handle on the STDComm component: created through the
// library's class factory, members called through its interface table.
// A failing status becomes CommError{number, description}.
#pragma once

#include "device/comm_link.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct _STDComm;

namespace vantrel {

// One frame of a request or reply, as the component reports it: kind is one
// of KC_FRAME_* (sent, reply, bad check code, other item, no reply).
struct LineFrame {
    int kind;
    int attempt;
    int64_t elapsedUs;
    std::string_view bytes; // valid during the call only
};

class StdCommClient final : public CommLink {
public:
    StdCommClient();
    ~StdCommClient() override;
    StdCommClient(const StdCommClient&) = delete;
    StdCommClient& operator=(const StdCommClient&) = delete;

    bool mewtcolflg() const;
    bool modASCflg() const;
    bool modRTUflg() const;
    int16_t modRTUspeed() const;

    std::string RWcomm(const std::string& addr, const std::string& subAddr, const std::string& cmdType,
                       const std::string& item, const std::string& data, int16_t tries) override;
    void RecvBufClear() override;
    void SendBufClear() override;
    void PortClose();

    void setOutputBuffer(const std::string& text);
    std::string outputBuffer() const;
    std::string inputBuffer();
    void setRecvError(const std::string& text);
    std::string recvError() const;
    void setTimeOut(int32_t ms) override;
    void setOutputBufSize(int32_t size);
    int32_t outputBufSize() const;
    void setInputBufSize(int32_t size);
    int32_t inputBufSize() const;
    void setFlow(const std::string& text);
    std::string flow() const;
    void setStopBit(const std::string& text);
    std::string stopBit() const;
    void setPality(const std::string& text);
    std::string pality() const;
    void setDataBit(const std::string& text);
    std::string dataBit() const;
    void setBaudRate(const std::string& text);
    std::string baudRate() const;
    void setRThreshold(int32_t value);
    int32_t rThreshold() const;
    int32_t commId() const;
    bool PortOpen();
    void setPort(const std::string& text);
    std::string port() const;
    std::string GetNData(const std::string& reply, int16_t n) const override;
    int16_t isDataNum(const std::string& reply) const override;
    bool eventsCheck() const;
    void setEventsCheck(bool on);
    bool comMsgCheck() const;
    void setComMsgCheck(bool on);
    int16_t selectProtocol() const;
    void setSelectProtocol(int16_t value);
    // A paced line delivers a reply at its speed (a unit on a serial cable);
    // an unpaced one all at once (a simulator without a line speed).
    bool linePaced() const;
    void setLinePaced(bool paced);
    // A device PortOpen opens in place of the one the port's name finds
    // (ports/COMn, else /dev/ttyS<n-1>); empty: that one.
    std::string portDevice() const;
    void setPortDevice(const std::string& path);
    // The device of the last PortOpen that succeeded; empty before.
    std::string openedDevice() const;
    // Every frame of this object's requests, on the thread that calls RWcomm;
    // an empty function stops it.
    void setFrameHook(std::function<void(const LineFrame&)> hook);
    // The device PortOpen opens for COM`number` without a PortDevice:
    // ports/COMn in the current folder when that path exists, else /dev/ttyS<n-1>.
    static std::string deviceForPort(int number);

private:
    _STDComm* m_obj = nullptr;
    std::unique_ptr<std::function<void(const LineFrame&)>> m_frameHook;
};

} // namespace vantrel
