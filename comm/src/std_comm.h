// STDComm: the serial multi-protocol object, as a plain C++ class.
// The component face (component.cpp) wraps it; tests drive it with a fake
// port and a fake clock.
#pragma once

#include "clock.h"
#include "framing.h"
#include "serial_port.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korrin {

// What the object needs from its host: a way to let the window system run,
// a message box, and a frame monitor for field diagnosis.
struct HostHooks {
    std::function<void()> yield;
    std::function<void(const std::string&)> message;
    std::function<void(bool outgoing, std::string_view bytes)> trace;
};

// One frame of a request or reply and what became of it (the component's KcFrame).
enum class FrameKind { Sent = 0, Reply = 1, BadCheck = 2, OtherItem = 3, NoReply = 4 };
struct FrameReport {
    FrameKind kind;
    int attempt;       // 1 for a request's first try
    int64_t elapsedUs; // request handed to the port -> this frame's last character
    std::string_view bytes;
};
using FrameHook = std::function<void(const FrameReport&)>;

class StdComm {
public:
    StdComm(std::unique_ptr<SerialPort> port, std::unique_ptr<Clock> clock, HostHooks hooks = {});

    // Public data members.
    bool mewtcolflg = false;
    bool modASCflg = false;
    bool modRTUflg = false;
    int16_t modRTUspeed = 0;
    bool bSuccessFlag = false;

    std::string RWcomm(const std::string& addr, const std::string& subAddr, const std::string& cmdType,
                       const std::string& item, const std::string& data, int16_t tries);
    void RecvBufClear();
    void SendBufClear();
    void PortClose();

    void setOutputBuffer(const std::string& text) { m_outputText = text; }
    std::string outputBuffer() const { return m_outputText; }
    std::string inputBuffer();
    void setRecvError(const std::string& text) { m_recvError = text; }
    std::string recvError() const { return m_recvError; }
    void setTimeOut(int32_t ms) { m_timeOut = ms; }
    int32_t timeOut() const { return m_timeOut; }

    void setOutputBufSize(int32_t size);
    int32_t outputBufSize();
    void setInputBufSize(int32_t size);
    int32_t inputBufSize();

    void setFlow(const std::string& text);
    std::string flow() const;
    void setStopBit(const std::string& text) { m_stopBits = text; }
    std::string stopBit() const { return m_stopBits; }
    void setPality(const std::string& text) { m_parity = text; }
    std::string pality() const { return m_parity; }
    void setDataBit(const std::string& text) { m_dataBits = text; }
    std::string dataBit() const { return m_dataBits; }
    void setBaudRate(const std::string& text) { m_speed = text; }
    std::string baudRate() const { return m_speed; }
    void setRThreshold(int32_t value);
    int32_t rThreshold();
    intptr_t commId() const { return m_port->commId(); }

    bool PortOpen();
    void setPort(const std::string& text);
    std::string port();
    // A device path PortOpen opens in place of the port's own (ports/COMn,
    // else the default device); empty, the default, keeps the port's own. The
    // port name still names the line in descriptions.
    void setPortDevice(const std::string& path) { m_portDevice = path; }
    std::string portDevice() const { return m_portDevice; }
    // The device of the last PortOpen that returned true; empty before.
    std::string openedDevice() const { return m_openedDevice; }

    std::string GetNData(const std::string& reply, int16_t n) const { return framing::getNData(reply, n); }
    int16_t isDataNum(const std::string& reply) const { return framing::isDataNum(reply); }

    bool eventsCheck() const { return m_eventsCheck; }
    void setEventsCheck(bool on) { m_eventsCheck = on; }
    bool comMsgCheck() const { return m_comMsgCheck; }
    void setComMsgCheck(bool on) { m_comMsgCheck = on; }
    int16_t selectProtocol() const { return m_protocol; }
    void setSelectProtocol(int16_t value) { m_protocol = (value < 0 || value > 3) ? 0 : value; }

    // Whether replies come at the line's speed (a real device; the default) or
    // as fast as the peer writes them (a simulator on a pseudo-terminal). On a
    // paced line, once a reply has begun, the wait sleeps through the wire time
    // in which it cannot complete yet; otherwise it only waits on the port.
    void setLinePaced(bool paced) { m_linePaced = paced; }
    bool linePaced() const { return m_linePaced; }

    SerialPort& serialPort() { return *m_port; }

    // Every frame of this object's requests, on the thread that calls RWcomm.
    void setFrameHook(FrameHook hook) { m_frameHook = std::move(hook); }

private:
    // One try of a request: sent, its reply waited for, a tail drained.
    std::string exchange(framing::Framing framing, const framing::RequestFields& fields, int attempt);
    // Returns the clock's ms at which the try began: its time-out counts from there.
    uint32_t sendRequest(framing::Framing framing, const framing::RequestFields& fields, int attempt);
    // True when a whole reply came within the time-out (m_reception holds it).
    bool awaitReply(framing::Framing framing, uint32_t start, int attempt);
    // Lets the tail after a reply pass until the line is quiet.
    void drainTail();
    std::string_view replyBytes() const;
    int64_t sinceSentUs() const { return static_cast<int64_t>(m_clock->nowUs() - m_sentUs); }
    void frame(FrameKind kind, int attempt, int64_t elapsedUs, std::string_view bytes);
    bool openPort();
    void yieldToHost();
    // True when the port ended the wait early: a character has just come.
    bool waitForReply(uint32_t start, uint32_t limit);
    uint64_t wireUs(size_t characters) const;
    void trace(bool outgoing, std::string_view bytes);

    std::unique_ptr<SerialPort> m_port;
    std::unique_ptr<Clock> m_clock;
    HostHooks m_hooks;
    FrameHook m_frameHook;
    uint64_t m_sentUs = 0; // when the request of the current try was handed to the port
    int64_t m_replyUs = 0; // from then to its reply's last character

    std::string m_portName = "COM1";
    std::string m_portDevice;
    std::string m_openedDevice;
    std::string m_speed = "9600";
    std::string m_dataBits = "7";
    std::string m_parity = "EVEN";
    std::string m_stopBits = "1";
    std::string m_flow = "NONE";
    int32_t m_inBufSize = 1024;
    int32_t m_outBufSize = 512;
    std::string m_inputText;
    std::string m_outputText;
    int32_t m_timeOut = 100;
    std::string m_recvError;
    int32_t m_rThreshold = 4;
    bool m_eventsCheck = false;
    bool m_comMsgCheck = false;
    int16_t m_protocol = 0;
    std::string m_lastCmdType;
    std::string m_lastItem;
    framing::Reception m_reception;
    bool m_linePaced = true;
    int m_charBits = 10;         // start, data, parity and stop bits of the open line
    uint64_t m_quietUntilUs = 0; // no reply can complete before this time of the clock (µs)
};

// Line-setting conversions; each throws its numbered CommError on a bad text.
int convertPortName(const std::string& text);         // 30001
int16_t silentIntervalFor(const std::string& speed);  // 30002
char convertParity(const std::string& text);          // 30003
std::string convertDataBits(const std::string& text); // 30004
std::string convertStopBits(const std::string& text); // 30005
int convertFlow(const std::string& text);             // 30006

} // namespace korrin
