#include "std_comm.h"

#include "comm_error.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace korrin {

using framing::Framing;

namespace {

std::string upper(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Buffer sizes and the threshold reach the port as 16-bit numbers.
int16_t toInt16(int32_t value)
{
    if (value > std::numeric_limits<int16_t>::max() || value < std::numeric_limits<int16_t>::min())
        raise(err::kOverflow);
    return static_cast<int16_t>(value);
}

// What a yield-less wait may sleep before it looks at the clock again.
constexpr uint32_t kYieldingWaitMs = 1;

} // namespace

int convertPortName(const std::string& text)
{
    const std::string u = upper(text);
    if (u.size() != 4 || u.compare(0, 3, "COM") != 0 || u[3] < '1' || u[3] > '8')
        raise(err::kPortName);
    return u[3] - '0';
}

int16_t silentIntervalFor(const std::string& speed)
{
    if (speed == "2400")
        return 38;
    if (speed == "4800")
        return 20;
    if (speed == "9600")
        return 10;
    if (speed == "19200")
        return 6;
    raise(err::kBaudRate);
}

char convertParity(const std::string& text)
{
    const std::string u = upper(text);
    if (u == "NONE")
        return 'N';
    if (u == "EVEN")
        return 'E';
    if (u == "ODD")
        return 'O';
    raise(err::kParity);
}

std::string convertDataBits(const std::string& text)
{
    if (text == "7" || text == "8")
        return text;
    raise(err::kDataBits);
}

std::string convertStopBits(const std::string& text)
{
    if (text == "1" || text == "2")
        return text;
    raise(err::kStopBits);
}

int convertFlow(const std::string& text)
{
    if (text == "NONE")
        return 0;
    if (text == "XON/XOFF")
        return 1;
    if (text == "RTS/CTS")
        return 2;
    if (text == "BOTH")
        return 3;
    raise(err::kFlow);
}

StdComm::StdComm(std::unique_ptr<SerialPort> port, std::unique_ptr<Clock> clock, HostHooks hooks)
    : m_port(std::move(port)), m_clock(std::move(clock)), m_hooks(std::move(hooks))
{
    // The buffer sizes reach the port only when they are set.
    m_port->setInputLen(0);
    m_port->setRThreshold(static_cast<int16_t>(m_rThreshold));
}

void StdComm::yieldToHost()
{
    if (m_hooks.yield)
        m_hooks.yield();
}

void StdComm::trace(bool outgoing, std::string_view bytes)
{
    if (m_hooks.trace)
        m_hooks.trace(outgoing, bytes);
}

void StdComm::RecvBufClear() { m_port->clearInBuffer(); }
void StdComm::SendBufClear() { m_port->clearOutBuffer(); }

std::string StdComm::inputBuffer()
{
    m_inputText = m_port->input();
    return m_inputText;
}

void StdComm::setOutputBufSize(int32_t size)
{
    m_outBufSize = size;
    m_port->setOutBufferSize(toInt16(size));
}

int32_t StdComm::outputBufSize()
{
    m_outBufSize = m_port->outBufferSize();
    return m_outBufSize;
}

void StdComm::setInputBufSize(int32_t size)
{
    m_inBufSize = size;
    m_port->setInBufferSize(toInt16(size));
}

int32_t StdComm::inputBufSize()
{
    m_inBufSize = m_port->inBufferSize();
    return m_inBufSize;
}

void StdComm::setRThreshold(int32_t value)
{
    m_rThreshold = value;
    m_port->setRThreshold(toInt16(value));
}

int32_t StdComm::rThreshold()
{
    m_rThreshold = m_port->rThreshold();
    return m_rThreshold;
}

void StdComm::setFlow(const std::string& text)
{
    m_flow = text;
    m_port->setHandshaking(convertFlow(text));
}

std::string StdComm::flow() const
{
    static const char* const kNames[] = {"NONE", "XON/XOFF", "RTS/CTS", "BOTH"};
    const int code = m_port->handshaking();
    return (code >= 0 && code <= 3) ? kNames[code] : std::string{};
}

void StdComm::setPort(const std::string& text)
{
    m_portName = text;
    int number = 0;
    try {
        number = convertPortName(text);
    } catch (const CommError&) {
        if (!m_comMsgCheck)
            throw;
    }
    m_port->setPortNumber(number);
}

std::string StdComm::port()
{
    m_portName = "COM" + std::to_string(m_port->portNumber());
    return m_portName;
}

bool StdComm::openPort()
{
    if (m_port->isOpen())
        m_port->close();
    int number = 0;
    try {
        number = convertPortName(m_portName);
    } catch (const CommError&) {
        if (!m_comMsgCheck)
            throw;
    }
    if (number == 0)
        return false;
    m_port->setPortNumber(number);
    m_port->setDevicePath(m_portDevice);
    modRTUspeed = silentIntervalFor(m_speed);
    const char parity = convertParity(m_parity);
    const std::string dataBits = convertDataBits(m_dataBits);
    const std::string stopBits = convertStopBits(m_stopBits);
    const int flowCode = convertFlow(m_flow);
    m_port->setSettings(m_speed + "," + parity + "," + dataBits + "," + stopBits);
    m_charBits = 1 + (dataBits[0] - '0') + (parity == 'N' ? 0 : 1) + (stopBits[0] - '0');
    m_port->setHandshaking(flowCode);
    if (!m_port->isOpen())
        m_port->open();
    if (m_port->ctsHolding()) {
        m_openedDevice = m_port->devicePath();
        return true;
    }
    if (!m_comMsgCheck && m_hooks.message)
        m_hooks.message("Communications port cannot be opend.(通信ポートをオープン出来ません！)");
    m_port->close();
    return false;
}

bool StdComm::PortOpen()
{
    try {
        return openPort();
    } catch (const CommError& e) {
        if (m_comMsgCheck)
            return false;
        // The fixed text stays; what failed below it goes with it as values.
        throw CommError{err::kOpenFailed, errorDescription(err::kOpenFailed),          e.number,
                        e.systemError,    e.reason.empty() ? e.description : e.reason, e.device};
    }
}

void StdComm::PortClose()
{
    if (!m_port->isOpen())
        return;
    const int pending = m_port->outBufferCount();
    if (pending > 0) {
        // Let what is queued reach the line, but never wait forever on a stuck
        // handshake: the characters' wire time at the line speed plus a second.
        const int speed = std::max(m_port->speed(), 1);
        const uint32_t limit = static_cast<uint32_t>(static_cast<int64_t>(pending) * 10 * 1000 / speed) + 1000u;
        const uint32_t start = m_clock->nowMs();
        while (m_port->outBufferCount() > 0 && elapsedSince(start, m_clock->nowMs()) < limit) {
            yieldToHost();
            m_port->waitForDrain(1);
        }
    }
    m_port->close();
}

uint64_t StdComm::wireUs(size_t characters) const
{
    // Rounded down: a sleep through it never outlasts the characters.
    const uint64_t speed = static_cast<uint64_t>(std::max(m_port->speed(), 1));
    return static_cast<uint64_t>(characters) * static_cast<uint64_t>(m_charBits) * 1000000u / speed;
}

bool StdComm::waitForReply(uint32_t start, uint32_t limit)
{
    const uint32_t now = m_clock->nowMs();
    const uint32_t passed = elapsedSince(start, now);
    if (passed >= limit)
        return false;
    uint32_t wait = limit - passed;
    if (!m_eventsCheck)
        wait = std::min(wait, kYieldingWaitMs);
    // While no reply can be complete there is nothing to look for: sleep,
    // rather than wake at every character.
    const uint64_t nowUs = m_clock->nowUs();
    if (m_linePaced && m_quietUntilUs > nowUs) {
        m_clock->sleepUs(std::min(uint64_t{wait} * 1000u, m_quietUntilUs - nowUs));
        return false;
    }
    m_port->waitForInput(wait);
    return m_clock->nowUs() - nowUs < uint64_t{wait} * 1000u;
}

void StdComm::frame(FrameKind kind, int attempt, int64_t elapsedUs, std::string_view bytes)
{
    if (m_frameHook)
        m_frameHook(FrameReport{kind, attempt, elapsedUs, bytes});
}

std::string_view StdComm::replyBytes() const
{
    const framing::Reception& r = m_reception;
    return r.framing == Framing::ModbusRtu ? std::string_view(reinterpret_cast<const char*>(r.rtu.data()), r.rtuCount)
                                           : std::string_view(r.reply);
}

uint32_t StdComm::sendRequest(Framing framing, const framing::RequestFields& fields, int attempt)
{
    const bool rtu = framing == Framing::ModbusRtu;
    m_port->setInputLen(1);
    const uint32_t start = m_clock->nowMs();
    if (rtu)
        waitInterval(*m_clock, static_cast<uint32_t>(std::max<int16_t>(modRTUspeed, 0)));

    m_outputText = framing::buildRequest(framing, fields);
    trace(true, m_outputText);
    frame(FrameKind::Sent, attempt, 0, m_outputText);
    m_sentUs = m_clock->nowUs();
    m_port->output(m_outputText);
    if (rtu)
        waitInterval(*m_clock, static_cast<uint32_t>(std::max<int16_t>(modRTUspeed, 0)));
    return start;
}

bool StdComm::awaitReply(Framing framing, uint32_t start, int attempt)
{
    const uint32_t limit = static_cast<uint32_t>(std::max<int32_t>(m_timeOut, 0));
    framing::Reception& r = m_reception;
    framing::startReception(r, framing, m_lastCmdType, m_lastItem);
    // Until a reply begins the port is waited on: a peer without a wire answers
    // at once, a paced one wakes the wait with its first character.
    m_quietUntilUs = 0;
    bool received = false;  // since the quiet time was last set
    uint64_t arrivedUs = 0; // when the port's wait ended for a character; 0 after a sleep
    // The driver is read only after a wait: straight after the request, or
    // after what came has been taken, a read could only say "nothing yet".
    bool waited = false;
    auto take = [&] {
        const std::string c = m_port->input();
        received = received || !c.empty();
        if (c.empty())
            return false;
        const int passedOver = r.passedOver;
        const bool complete = framing::feed(r, c[0]);
        if (r.passedOver != passedOver)
            frame(FrameKind::OtherItem, attempt, sinceSentUs(), r.passedOverReply);
        return complete;
    };
    for (;;) {
        if (!m_eventsCheck)
            yieldToHost();
        const bool got = (waited ? m_port->inBufferCount() : m_port->heldCount()) != 0;
        waited = false;
        if (got && take())
            break;
        if (elapsedSince(start, m_clock->nowMs()) >= limit) {
            // What arrived in time still counts, however late it is looked at.
            bool complete = false;
            for (int left = m_port->inBufferCount(); left > 0 && !complete; --left)
                complete = take();
            if (complete)
                break;
            if (!r.reply.empty())
                trace(false, replyBytes());
            frame(FrameKind::NoReply, attempt, sinceSentUs(), replyBytes());
            return false;
        }
        if (got)
            continue;
        if (received) {
            // All that came is taken; on a paced line the rest of the shortest
            // completion follows at the line's speed, and there is nothing to
            // look for until then. Woken by a character, the next is a whole
            // character away; after a sleep it may be about to arrive.
            received = false;
            const size_t due = framing::minimumToComplete(r);
            m_quietUntilUs = arrivedUs != 0 ? arrivedUs + wireUs(due) : m_clock->nowUs() + wireUs(due - 1);
        }
        arrivedUs = waitForReply(start, limit) ? m_clock->nowUs() : 0;
        waited = true;
    }
    m_replyUs = sinceSentUs();
    m_port->outputAnswered();
    return true;
}

void StdComm::drainTail()
{
    uint32_t start = m_clock->nowMs();
    m_quietUntilUs = 0;
    for (;;) {
        if (!m_eventsCheck)
            yieldToHost();
        if (m_port->inBufferCount() != 0) {
            m_port->input();
            start = m_clock->nowMs();
            continue;
        }
        if (elapsedSince(start, m_clock->nowMs()) >= framing::kMewtocolTailQuietMs)
            break;
        waitForReply(start, framing::kMewtocolTailQuietMs);
    }
}

std::string StdComm::exchange(Framing framing, const framing::RequestFields& fields, int attempt)
{
    const uint32_t start = sendRequest(framing, fields, attempt);
    if (!awaitReply(framing, start, attempt))
        return {};
    if (framing == Framing::Mewtocol) {
        m_quietUntilUs = 0;
        // This item's reply is followed by a tail; let it pass before the next request.
        if (m_lastItem == framing::kMewtocolDrainItem)
            drainTail();
    }
    trace(false, replyBytes());
    const bool good = framing::checkCodeOk(m_reception);
    frame(good ? FrameKind::Reply : FrameKind::BadCheck, attempt, m_replyUs, replyBytes());
    std::string result = good ? m_reception.reply : std::string(1, framing::kESC);
    if (framing == Framing::ModbusRtu)
        waitInterval(*m_clock, static_cast<uint32_t>(std::max<int16_t>(modRTUspeed, 0)));
    return result;
}

std::string StdComm::RWcomm(const std::string& addr, const std::string& subAddr, const std::string& cmdType,
                            const std::string& item, const std::string& data, int16_t tries)
{
    std::string result;
    for (int16_t left = tries; left >= 1; --left) {
        const Framing framing = framing::selectFraming(m_protocol, cmdType);
        mewtcolflg = framing == Framing::Mewtocol;
        modASCflg = framing == Framing::ModbusAscii;
        modRTUflg = framing == Framing::ModbusRtu;
        m_lastCmdType = cmdType;
        m_lastItem = item;
        result = exchange(framing, {addr, subAddr, cmdType, item, data}, tries - left + 1);
        if (!result.empty() && result[0] != framing::kESC)
            return result;
    }
    return result;
}

} // namespace korrin
