/*
 * Turns the argument strings into Options in two passes and builds the help text. First, each
 * option name is looked up in a table of setters; a setter parses the value, checks its range and
 * stores it in the matching Options field, and the list-valued setters can also give a reason in
 * `why`. Then, with all arguments read, unit indices are checked against --units and conflicting
 * options are rejected. The first failure returns ParsedOptions with ok false and one error
 * message. The help text ends with a table of the plant's units built from their descriptions.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "input_range.h"
#include "plant_units.h"
#include "unit_chain.h"

namespace kv310sim {

namespace {

// from_chars rejects leading spaces and a '+'. Requiring p == end rejects trailing text: for
// "12x", p stops at 'x'. A value too big for long gives result_out_of_range, so the result is
// false.
bool toLong(const std::string& s, long& out)
{
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && !s.empty();
}

// stod throws invalid_argument or out_of_range, and both become false. used == size rejects
// trailing text such as "1.5s", and isfinite rejects "inf" and "nan".
bool toDouble(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    std::size_t used = 0;
    try {
        out = std::stod(s, &used);
    } catch (...) {
        return false;
    }
    return used == s.size() && std::isfinite(out);
}

// Splits on commas and appends, so repeated --silent options add up. An empty part, as in "1,,2",
// fails because toLong rejects an empty string. getline drops a trailing comma, so "1,2," is
// accepted. Ranges are checked later in parseOptions.
bool toIndexList(const std::string& s, std::vector<int>& out)
{
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ',')) {
        long v = 0;
        if (!toLong(part, v))
            return false;
        out.push_back(static_cast<int>(v));
    }
    return !out.empty();
}

// 1 to 4 hex digits, as an item number on the wire.
bool toItem(const std::string& s, int& out)
{
    // Base 16 takes upper- or lower-case digits but no "0x" prefix. At most 4 digits keeps the
    // value in 0..0xFFFF; for example "0040" gives 64.
    if (s.empty() || s.size() > 4)
        return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out, 16);
    return ec == std::errc() && p == end;
}

// U:ITEM[-ITEM][,ITEM[-ITEM]...]; on failure `why` says what is wrong.
bool toItemSpans(const std::string& v, std::vector<ItemSpan>& out, std::string& why)
{
    // Example "1:0040-0043,2105" gives spans {1, 0x40, 0x43} and {1, 0x2105, 0x2105}. Here the
    // unit is checked only against kMaxUnits; parseOptions checks it against --units later.
    const auto colon = v.find(':');
    long unit = 0;
    if (colon == std::string::npos || !toLong(v.substr(0, colon), unit) || unit < 0 || unit >= kMaxUnits) {
        why = "expected U:ITEM[-ITEM][,...] with a unit 0.." + std::to_string(kMaxUnits - 1);
        return false;
    }
    std::stringstream in(v.substr(colon + 1));
    std::string part;
    bool any = false;
    while (std::getline(in, part, ',')) {
        const auto dash = part.find('-');
        ItemSpan r;
        r.unit = static_cast<int>(unit);
        // With no dash, substr(0, npos) is the whole part and the span covers one item. "0040-"
        // leaves `last` empty, so toItem fails.
        const std::string first = part.substr(0, dash);
        const std::string last = dash == std::string::npos ? first : part.substr(dash + 1);
        if (!toItem(first, r.from) || !toItem(last, r.to)) {
            why = "\"" + part + "\" is neither an item of 1 to 4 hex digits nor a range FROM-TO";
            return false;
        }
        if (r.to < r.from) {
            why = "the range " + part + " runs backwards";
            return false;
        }
        out.push_back(r);
        any = true;
    }
    // getline yields nothing for an empty list and drops a trailing comma.
    if (!any || v.back() == ',') {
        why = any ? "the list ends with a comma" : "no items after the unit";
        return false;
    }
    return true;
}

// The plant's units as the program's unit types must record them.
std::string plantText()
{
    // Each unit's line lists its option flags, or "none" when no flag applies. snprintf cuts the
    // line off at 159 characters.
    std::string text = "\nThe units of --plant (in Vantrel's unit types: input type, alarm 1 and 2 types, options):\n";
    for (int u = 0; u < vantrel_demo::kPlantRoles; ++u) {
        const vantrel_demo::PlantUnit& p = vantrel_demo::plantUnit(u);
        char line[160];
        std::snprintf(line, sizeof line, "  %d %-12s input %2d, alarms %2d and %2d,%s%s%s%s%s%s\n", u, p.name,
                      p.inputType, p.alarm1Type, p.alarm2Type, p.loopBreak ? " LA" : "",
                      p.out2 ? (p.out2 == 1 ? " DX DRorDS" : " DX DA") : "", p.transmission ? " TX" : "",
                      p.timeSignals ? " TS" : "", p.onOffAllowed ? "" : " no ON/OFF",
                      p.loopBreak || p.out2 || p.transmission || p.timeSignals || !p.onOffAllowed ? "" : " none");
        text += line;
    }
    return text;
}

} // namespace

std::string helpText()
{
    return "kv310-sim: a SIMULATOR of KV-310 units, for testing and demonstrating Vantrel.\n"
           "It is not a driver for real units: it plays a chain of simulated units on a new\n"
           "pseudo-terminal or a serial device, for a program to talk to.\n"
           "\n"
           "usage: kv310-sim [options]\n"
           "\n"
           "  --units N         number of units, 1..32 (default 1); unit i answers address 0x20+i\n"
           "  --link PATH       symbolic link PATH to the pty (replaced if present, removed on exit)\n"
           "  --device PATH     serve on this tty (raw, 7E1 where supported) instead of a new pty\n"
           "  --baud N          pace the line at N bit/s, 10 bits a character (default 0: no pacing)\n"
           "  --turnaround MS   delay from a complete request to the reply (default 0, may be fractional)\n"
           "  --accel X         time acceleration of the unit model (default 1)\n"
           "  --seed S          seed of the fault injection (default 1)\n"
           "  --drop P          probability 0..1 of sending no reply\n"
           "  --corrupt P       probability of a reply with a wrong checksum\n"
           "  --noise P         probability of printable garbage before the reply\n"
           "  --late P          probability of a reply delayed by --late-ms\n"
           "  --late-ms MS      delay of a late reply (default 500)\n"
           "  --silent LIST     comma-separated unit indices that never answer\n"
           "  --silent-span U:FROM:UNTIL  unit U does not answer from FROM until UNTIL seconds after\n"
           "                    the start (repeatable)\n"
           "  --silent-first U:N  unit U does not answer the first N requests addressed to it, then\n"
           "                    answers as usual (repeatable)\n"
           "  --refuse U:ITEMS  unit U answers NAK to these items, as a unit without the option\n"
           "                    they belong to: hex item numbers as on the wire, ranges FROM-TO,\n"
           "                    comma-separated (e.g. 1:0040-0043,2105; repeatable)\n"
           "  --no-answer U:ITEMS  unit U does not answer these items (same form as --refuse)\n"
           "  --log PATH        request log, one line per frame received:\n"
           "                    <seconds> <unit|-1> <cmd hex> <item> <data|-> <ACK|NAK|NONE|BAD>\n"
           "  --edge-log PATH   alarm and time-signal edges in intact replies to the host:\n"
           "                    <seconds> <unit> <alarm|ts> <bit> <on|off>\n"
           "  --input-type U=T  input type code T (0..33) of unit U (repeatable; default 0, K -200..1370)\n"
           "  --plant           a plant to demonstrate: each unit fitted and set up as a kiln, a furnace,\n"
           "                    dryers, a bath, a humidity chamber, a cure oven or a steam header (unit i\n"
           "                    as unit i % 8), with programs running, one stopped, one in fixed-value\n"
           "                    mode and one in manual output, as if at work for a few hours\n"
           "  --help            this text\n"
           "\n"
           "Prints \"kv310-sim ready <path>\" once serving; ends on SIGTERM or SIGINT.\n" +
           plantText();
}

ParsedOptions parseOptions(const std::vector<std::string>& args)
{
    ParsedOptions r;
    Options& o = r.options;
    // Returns a copy of r carrying the message, so a caller can return fail(...) directly.
    auto fail = [&r](const std::string& msg) {
        r.ok = false;
        r.error = msg;
        return r;
    };
    // Builds a setter bound to one field. An out-of-range value is stored before the check fails,
    // but the failure ends parsing anyway.
    auto probability = [](double& field) {
        return [&field](const std::string& v) { return toDouble(v, field) && field >= 0 && field <= 1; };
    };

    // Only --refuse and --no-answer set it. Parsing stops at the first failed setter, so an old
    // reason is never attached to another option.
    std::string why; // what a setter found wrong, when more than the value needs saying
    using Setter = std::function<bool(const std::string&)>;
    const std::map<std::string, Setter> setters = {
        {"--units",
         [&o](const std::string& v) {
             long n;
             // The comma expression assigns only after every check passes, then gives true.
             return toLong(v, n) && n >= 1 && n <= kMaxUnits && ((o.units = int(n)), true);
         }},
        {"--link",
         [&o](const std::string& v) {
             o.link = v;
             return !v.empty();
         }},
        {"--device",
         [&o](const std::string& v) {
             o.device = v;
             return !v.empty();
         }},
        {"--baud", [&o](const std::string& v) { return toLong(v, o.baud) && o.baud >= 0; }},
        {"--turnaround", [&o](const std::string& v) { return toDouble(v, o.turnaroundMs) && o.turnaroundMs >= 0; }},
        {"--accel", [&o](const std::string& v) { return toDouble(v, o.accel) && o.accel > 0; }},
        {"--seed",
         [&o](const std::string& v) {
             long n;
             // The value must be a non-negative long before it is widened to the unsigned seed.
             return toLong(v, n) && n >= 0 && ((o.seed = std::uint64_t(n)), true);
         }},
        {"--drop", probability(o.drop)},
        {"--corrupt", probability(o.corrupt)},
        {"--noise", probability(o.noise)},
        {"--late", probability(o.late)},
        {"--late-ms", [&o](const std::string& v) { return toDouble(v, o.lateMs) && o.lateMs >= 0; }},
        {"--silent", [&o](const std::string& v) { return toIndexList(v, o.silent); }},
        {"--silent-span",
         [&o](const std::string& v) {
             const auto a = v.find(':');
             const auto b = a == std::string::npos ? a : v.find(':', a + 1);
             long unit = 0;
             SilentSpan span;
             if (b == std::string::npos || !toLong(v.substr(0, a), unit) ||
                 !toDouble(v.substr(a + 1, b - a - 1), span.from) || !toDouble(v.substr(b + 1), span.until))
                 return false;
             // The span must start at 0 or later and must not be empty.
             if (unit < 0 || unit >= kMaxUnits || span.from < 0 || span.until <= span.from)
                 return false;
             span.unit = static_cast<int>(unit);
             o.silentSpans.push_back(span);
             return true;
         }},
        {"--silent-first",
         [&o](const std::string& v) {
             const auto colon = v.find(':');
             long unit = 0, count = 0;
             if (colon == std::string::npos || !toLong(v.substr(0, colon), unit) || !toLong(v.substr(colon + 1), count))
                 return false;
             if (unit < 0 || unit >= kMaxUnits || count < 1)
                 return false;
             // A later --silent-first for the same unit replaces the earlier count.
             o.silentFirst[static_cast<int>(unit)] = count;
             return true;
         }},
        {"--refuse", [&o, &why](const std::string& v) { return toItemSpans(v, o.refused, why); }},
        {"--no-answer", [&o, &why](const std::string& v) { return toItemSpans(v, o.unanswered, why); }},
        {"--log",
         [&o](const std::string& v) {
             o.logPath = v;
             return !v.empty();
         }},
        {"--edge-log",
         [&o](const std::string& v) {
             o.edgeLogPath = v;
             return !v.empty();
         }},
        {"--input-type",
         [&o](const std::string& v) {
             const auto eq = v.find('=');
             long unit = 0, type = 0;
             if (eq == std::string::npos || !toLong(v.substr(0, eq), unit) || !toLong(v.substr(eq + 1), type))
                 return false;
             if (!inputRange(static_cast<int>(type)) || unit < 0 || unit >= kMaxUnits)
                 return false;
             // A later value for the same unit replaces the earlier one.
             o.inputTypes[static_cast<int>(unit)] = static_cast<int>(type);
             return true;
         }},
    };

    // Takes "--name value" or "--name=value". --help, -h and --plant take no value and are matched
    // before the '=' split, so "--plant=1" fails as "unknown option: --plant".
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name == "--plant") {
            o.plant = true;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const auto it = setters.find(name);
        if (it == setters.end())
            return fail("unknown option: " + name);
        // The next argument is taken even if it starts with "--", so "--link --units" sets the
        // link to "--units".
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return fail("missing value for " + name);
            value = args[++i];
        }
        if (!it->second(value)) {
            std::string what = "invalid value for ";
            what.append(name).append(": ").append(value);
            if (!why.empty())
                what.append(": ").append(why);
            return fail(what);
        }
    }

    // These checks wait until every argument is read because --units may come after the options
    // that name units. --silent also needs the s < 0 test, since toIndexList accepts negative
    // numbers while the other setters already reject them.
    for (int s : o.silent)
        if (s < 0 || s >= o.units)
            return fail("--silent names unit " + std::to_string(s) + ", outside 0.." + std::to_string(o.units - 1));
    for (const auto& span : o.silentSpans)
        if (span.unit >= o.units)
            return fail("--silent-span names unit " + std::to_string(span.unit) + ", outside 0.." +
                        std::to_string(o.units - 1));
    for (const auto& [unit, count] : o.silentFirst)
        if (unit >= o.units)
            return fail("--silent-first names unit " + std::to_string(unit) + ", outside 0.." +
                        std::to_string(o.units - 1));
    // Checks both item-span lists in one loop, pairing each list with its option name for the
    // message.
    for (const auto& [name, spans] : {std::pair{"--refuse", &o.refused}, std::pair{"--no-answer", &o.unanswered}})
        for (const auto& r : *spans)
            if (r.unit >= o.units)
                return fail(std::string(name) + " names unit " + std::to_string(r.unit) + ", outside 0.." +
                            std::to_string(o.units - 1));
    for (const auto& [unit, type] : o.inputTypes)
        if (unit >= o.units)
            return fail("--input-type names unit " + std::to_string(unit) + ", outside 0.." +
                        std::to_string(o.units - 1));
    // --plant sets each unit's input type itself.
    if (o.plant && !o.inputTypes.empty())
        return fail("--plant fits each unit with its own input type; leave out --input-type");
    // --link only names a new pty; a --device path already exists.
    if (!o.link.empty() && !o.device.empty())
        return fail("--link applies to a new pty, not to --device");
    r.ok = true;
    return r;
}

} // namespace kv310sim
