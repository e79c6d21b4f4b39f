// A serial line for fuzzing STDComm: every request written is answered by the
// next reply script taken from the fuzz input (a delay, then some bytes).
// Time moves only when the object waits or sleeps.
#pragma once

#include "clock.h"
#include "serial_port.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>

namespace korrin::fuzz {

// Time is held in whole milliseconds; nowUs is that value times 1000, so microsecond precision is
// lost.
class FuzzClock final : public Clock {
public:
    explicit FuzzClock(uint32_t start) : now(start) {}
    uint32_t nowMs() override { return now; }
    // Advances by at least 1 ms even for 0, so a loop that only sleeps still moves time on.
    void sleepMs(uint32_t ms) override { now += std::max<uint32_t>(ms, 1); }
    uint64_t nowUs() override { return uint64_t{now} * 1000u; }
    // Rounds up to whole milliseconds with a minimum of 1: 1500 µs gives (1500+999)/1000 = 2 ms,
    // and 0 µs gives 1 ms.
    void sleepUs(uint64_t us) override { now += std::max<uint32_t>(static_cast<uint32_t>((us + 999u) / 1000u), 1); }
    uint32_t now;
};

struct ReplyScript {
    uint32_t delayMs;
    std::string bytes;
};

class FuzzPort final : public SerialPort {
public:
    // Scripts are taken in order, one per output call.
    FuzzPort(FuzzClock& clock, std::deque<ReplyScript> scripts) : m_clock(clock), m_scripts(std::move(scripts)) {}

    // Counts every output call, including those that found no script left.
    int writes = 0;

    void setPortNumber(int number) override { m_portNumber = number; }
    int portNumber() const override { return m_portNumber; }
    void setDevicePath(const std::string& path) override { m_path = path; }
    std::string devicePath() const override { return m_path; }
    void setSettings(const std::string&) override {}
    void setHandshaking(int code) override { m_handshaking = code; }
    int handshaking() const override { return m_handshaking; }
    void open() override { m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool ctsHolding() override { return true; }
    void setInBufferSize(int16_t size) override { m_inSize = size; }
    int16_t inBufferSize() const override { return m_inSize; }
    void setOutBufferSize(int16_t size) override { m_outSize = size; }
    int16_t outBufferSize() const override { return m_outSize; }
    void setRThreshold(int16_t value) override { m_threshold = value; }
    int16_t rThreshold() const override { return m_threshold; }

    // Delivers replies that are due before counting, so a count polled after time moves sees them.
    int inBufferCount() override
    {
        deliver();
        return static_cast<int>(m_in.size());
    }
    // Does not deliver; reports only bytes already moved into the input.
    int heldCount() const override { return static_cast<int>(m_in.size()); }
    void clearInBuffer() override
    {
        deliver();
        m_in.clear();
    }
    int outBufferCount() override { return 0; }
    void clearOutBuffer() override {}
    void outputAnswered() override {}
    void setInputLen(int len) override { m_inputLen = len; }
    std::string input() override
    {
        deliver();
        // An input length of 0 or less takes everything held; otherwise at most that many, so a
        // length of 4 with 10 bytes held returns 4 and keeps 6.
        const size_t n = m_inputLen <= 0 ? m_in.size() : std::min(m_in.size(), static_cast<size_t>(m_inputLen));
        std::string out = m_in.substr(0, n);
        m_in.erase(0, n);
        return out;
    }
    void output(const std::string&) override
    {
        ++writes;
        // With no script left the request goes unanswered.
        if (m_scripts.empty())
            return;
        ReplyScript s = std::move(m_scripts.front());
        m_scripts.pop_front();
        // The reply is due at the current time plus its delay, and all its bytes arrive together.
        m_pending.push_back({m_clock.now + s.delayMs, std::move(s.bytes)});
    }
    // Returns at once when bytes are held; otherwise advances by the requested time, at least 1
    // ms, but stops at the earliest pending due time, so a 100 ms wait with a reply due in 30 ms
    // moves time by 30 and delivers it.
    void waitForInput(uint32_t ms) override
    {
        deliver();
        if (!m_in.empty())
            return;
        uint32_t step = std::max<uint32_t>(ms, 1);
        for (const auto& p : m_pending)
            step = std::min(step, std::max<uint32_t>(p.at - m_clock.now, 1));
        m_clock.now += step;
        deliver();
    }
    // The output side never holds bytes, so draining just spends the whole wait.
    void waitForDrain(uint32_t ms) override { m_clock.now += ms; }
    int speed() const override { return 9600; }
    intptr_t commId() const override { return m_open ? 3 : -1; }

private:
    std::string m_path;
    struct Pending {
        uint32_t at;
        std::string bytes;
    };
    void deliver()
    {
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            // The signed difference keeps due times right across the 32-bit wrap: with now at 5
            // and a due time of 0xFFFFFFF0, the difference is 21, so the reply is due.
            if (static_cast<int32_t>(m_clock.now - it->at) >= 0) {
                m_in += it->bytes;
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
    }

    FuzzClock& m_clock;
    std::deque<ReplyScript> m_scripts;
    std::deque<Pending> m_pending;
    std::string m_in;
    bool m_open = false;
    int m_portNumber = 1;
    int m_handshaking = 0;
    int m_inputLen = 0;
    // Start at the same sizes as StdComm's own buffer-size defaults.
    int16_t m_inSize = 1024;
    int16_t m_outSize = 512;
    int16_t m_threshold = 0;
};

} // namespace korrin::fuzz
