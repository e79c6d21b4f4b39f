/*
 * Builds the broker's JSON by hand, with no JSON library. jsonString quotes any text, replacing
 * bytes that utf8Length rejects, and JsonObject appends fields in call order. unitValuesJson
 * gathers one unit's shown and raw values, and unitPayload puts its own header fields in front,
 * merging the two objects with joined. Event, line and status payloads are flat objects of text
 * and numbers, and every time is written by isoLocalTime.
 */
#include "monitor/publish_messages.h"

#include "core/format_value.h"
#include "core/unit_bits.h"

#include <cstdio>

namespace vantrel {

namespace {

// Length of the valid UTF-8 sequence at `s[i]`, 0 when there is none.
size_t utf8Length(std::string_view s, size_t i)
{
    // Example: the bytes C3 A9 give n=2, with code (C3 & 1F)=3, then (3<<6)|29 = E9, which is at
    // least 80, so the result is 2. Overlong forms such as C0 80, surrogates and values above
    // 10FFFF give 0.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t n = 0;
    unsigned min = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
    } else
        return 0;
    // A sequence cut off by the end of the text is invalid.
    if (i + n > s.size())
        return 0;
    // 0x7F >> n keeps the lead byte's payload bits: 1F for two bytes, 0F for three, 07 for four.
    unsigned code = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

// Builds one JSON object; fields are written in the order they are given.
class JsonObject {
public:
    JsonObject& raw(std::string_view name, std::string_view json)
    {
        // m_text starts as "{", so a length above 1 means a field is already written. The comma
        // goes before every field except the first, and a repeated name is written again.
        m_text += m_text.size() > 1 ? "," : "";
        m_text += jsonString(name);
        m_text += ':';
        // The value is copied as given, so the caller must pass valid JSON.
        m_text += json;
        return *this;
    }
    JsonObject& text(std::string_view name, std::string_view value) { return raw(name, jsonString(value)); }
    JsonObject& number(std::string_view name, int64_t value) { return raw(name, std::to_string(value)); }
    JsonObject& flag(std::string_view name, bool value) { return raw(name, value ? "true" : "false"); }
    JsonObject& null(std::string_view name) { return raw(name, "null"); }
    // m_text is left unchanged, and each call returns the object closed.
    std::string done() { return m_text + "}"; }

private:
    std::string m_text = "{";
};

std::string trimmedRight(std::string_view text)
{
    // Only spaces are trimmed. An empty or all-space text gives an empty string.
    const auto end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

// A shown value and the raw value behind it.
std::string shown(std::string_view text, int64_t raw)
{
    // For example, shown("on", 1) gives {"text":"on","raw":1}.
    return JsonObject().text("text", text).number("raw", raw).done();
}

} // namespace

std::string jsonString(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t n = utf8Length(utf8, i)) {
            out.append(utf8.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
    return out;
}

std::string isoLocalTime(const LocalDateTime& when)
{
    char text[32];
    // The fields are not range-checked, and snprintf cuts the result at 31 characters.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", when.year, when.month, when.day, when.hour,
                  when.minute, when.second);
    return text;
}

namespace {

const char* const kValueFields[] = {"pv",       "sv",   "mv1", "mv2",    "pattern", "step",
                                    "stepTime", "mode", "run", "status", "alarms",  "timeSignals"};

// `head` and `tail` are whole objects; the result is one object with the fields of both.
std::string joined(const std::string& head, const std::string& tail)
{
    // An empty tail or "{}" leaves head as it is. Otherwise head loses its closing brace and tail
    // its opening brace: {"a":1} and {"b":2} give {"a":1,"b":2}.
    if (tail.size() <= 2)
        return head;
    return head.substr(0, head.size() - 1) + "," + tail.substr(1);
}

} // namespace

std::string unitValuesJson(const ProgramState& state, int unit)
{
    // An invalid unit gives an empty string, which is not a JSON object.
    if (!validUnit(unit))
        return {};
    const DeviceRow& row = state.devices[static_cast<size_t>(unit)];
    const UnitNames& names = state.names[static_cast<size_t>(unit)];
    JsonObject o;
    const MonitorTexts t = monitorTexts(state, unit);
    const int16_t status = row.Status;
    o.raw("pv", shown(t.pv, row.PV)).raw("sv", shown(t.sv, row.SV));
    o.raw("mv1", shown(t.mv1, row.MV1)).raw("mv2", shown(t.mv2, row.MV2));
    o.raw("pattern", shown(t.pattern, shownPattern(status, row.PatternStep, row.RunPattern)));
    o.raw("step", shown(t.step, executingStep(row.PatternStep)));
    o.raw("stepTime", shown(t.time, row.StepTime));
    // Only the mode label has its trailing spaces trimmed. The run label is written as it is.
    o.text("mode", trimmedRight(t.modeLabel)).text("run", t.runLabel);
    // The raw word is cast to uint16_t, so a status whose top bit is set reads 0..65535 rather
    // than negative.
    o.raw("status", JsonObject()
                        .number("raw", static_cast<uint16_t>(status))
                        .flag("programMode", hasStatus(status, StatusBit::ProgramMode))
                        .flag("manual", hasStatus(status, StatusBit::Manual))
                        .flag("autoTuning", hasStatus(status, StatusBit::AutoTuning))
                        .flag("running", hasStatus(status, StatusBit::Running))
                        .flag("holding", hasStatus(status, StatusBit::Holding))
                        .flag("stepEnd", hasStatus(status, StatusBit::StepMark))
                        .done());
    const int16_t alarms = row.AlarmBits;
    o.raw("alarms", JsonObject()
                        .number("raw", static_cast<uint16_t>(alarms))
                        .flag("output1", bitSet(alarms, AlarmBit::Output1))
                        .flag("output2", bitSet(alarms, AlarmBit::Output2))
                        .flag("alarm1", bitSet(alarms, AlarmBit::Alarm1))
                        .flag("alarm2", bitSet(alarms, AlarmBit::Alarm2))
                        .flag("alarm3", bitSet(alarms, AlarmBit::Alarm3))
                        .flag("alarm4", bitSet(alarms, AlarmBit::Alarm4))
                        .flag("loopBreak", bitSet(alarms, AlarmBit::LoopBreak))
                        .flag("overScale", bitSet(alarms, AlarmBit::OverScale))
                        .flag("underScale", bitSet(alarms, AlarmBit::UnderScale))
                        .done());
    JsonObject signals;
    signals.number("raw", static_cast<uint16_t>(row.TimeSignalBits));
    // Time signals are numbered 1 to 8 in the JSON, while their names are indexed 0 to 7.
    for (int ts = 1; ts <= 8; ++ts)
        signals.raw("ts" + std::to_string(ts), JsonObject()
                                                   .flag("on", bitSet(row.TimeSignalBits, timeSignalBit(ts)))
                                                   .text("name", names.timeSignal[static_cast<size_t>(ts - 1)])
                                                   .done());
    o.raw("timeSignals", signals.done());
    return o.done();
}

std::string unitPayload(const ProgramState& state, int unit, const LocalDateTime& now, bool failed,
                        const UnitValues* values)
{
    if (!validUnit(unit))
        return {};
    const DeviceRow& row = state.devices[static_cast<size_t>(unit)];
    const UnitNames& names = state.names[static_cast<size_t>(unit)];
    JsonObject o;
    // These header fields always come first, and the value fields follow them through joined.
    o.number("unit", unit).text("name", names.unit).text("time", isoLocalTime(now));
    o.flag("failed", failed).flag("read", !row.NeverRead);
    // Every value field is still written, as null, so the set of fields does not change when a
    // unit has no values.
    if (row.NeverRead || !values) {
        o.null("valuesTime");
        for (const char* field : kValueFields)
            o.null(field);
        return o.done();
    }
    o.text("valuesTime", isoLocalTime(values->readAt));
    // An empty values->json leaves only the header fields.
    return joined(o.done(), values->json);
}

std::string unitPayload(const ProgramState& state, int unit, const LocalDateTime& now)
{
    if (!validUnit(unit))
        return {};
    // The values are taken from the row now, so readAt equals now.
    const UnitValues values{unitValuesJson(state, unit), now};
    return unitPayload(state, unit, now, state.devices[static_cast<size_t>(unit)].CommFailed, &values);
}

std::string eventPayload(const HistoryEntry& entry, uint64_t seq, const std::string& run)
{
    return JsonObject()
        .number("seq", static_cast<int64_t>(seq))
        .text("run", run)
        .number("unit", entry.unit)
        .text("channel", entry.channel)
        .text("event", entry.eventName)
        .text("state", entry.on ? "on" : "off")
        .text("date", entry.date)
        .text("time", entry.time)
        .text("message", entry.message)
        .text("timestamp", isoLocalTime(entry.when))
        .done();
}

std::string linePayload(const LineState& line, bool lost, const std::string& port, const LocalDateTime& now)
{
    // Anything that is not Up reads as "lost" or "reopening", chosen only by the lost flag.
    const char* state = line.Status == LineStatus::Up ? "open" : lost ? "lost" : "reopening";
    return JsonObject()
        .text("state", state)
        .text("port", line.Port.empty() ? port : line.Port)
        .text("reason", line.Reason)
        .text("text", lineStateText(line))
        .text("time", isoLocalTime(now))
        .done();
}

std::string statusPayload(std::string_view state, const std::string& port, const LocalDateTime& since)
{
    return JsonObject().text("state", state).text("port", port).text("since", isoLocalTime(since)).done();
}

} // namespace vantrel
