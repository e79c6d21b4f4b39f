// The data items a unit answers: numbers of the single items, and the decoding
// of the indexed setting groups (steps, blocks, time-signal blocks, patterns).
#pragma once

#include <cstdint>
#include <optional>

namespace kv310sim::item {

// Access item and the output-limit unlock sequence.
inline constexpr std::uint16_t Access = 0x0000;
inline constexpr std::uint16_t OutputConfig = 0x0030; // with the hidden read command
inline constexpr std::uint16_t Unlock1 = 0xF7E8;      // with the hidden write command
inline constexpr std::uint16_t Unlock2 = 0xF7EA;

// Fixed value mode.
inline constexpr std::uint16_t FSv = 0x0001;
inline constexpr std::uint16_t FP = 0x0002;
inline constexpr std::uint16_t FI = 0x0003;
inline constexpr std::uint16_t FD = 0x0004;
inline constexpr std::uint16_t FArw = 0x0005;
inline constexpr std::uint16_t FPb = 0x0006;
inline constexpr std::uint16_t Falm1 = 0x0007; // ..Falm4 = 0x000A
inline constexpr std::uint16_t FOlh = 0x001C;
inline constexpr std::uint16_t FOll = 0x001D;
inline constexpr std::uint16_t FOrat = 0x001F;
inline constexpr std::uint16_t FOlhb = 0x0022;
inline constexpr std::uint16_t FOllb = 0x0023;

// Other settings.
inline constexpr std::uint16_t ATmd = 0x000D;
inline constexpr std::uint16_t Al3f = 0x000F;
inline constexpr std::uint16_t Al4f = 0x0010;
inline constexpr std::uint16_t A1hy = 0x0011; // ..A4hy = 0x0014
inline constexpr std::uint16_t A1dy = 0x0015; // ..A4dy = 0x0018
inline constexpr std::uint16_t Lpt = 0x0019;
inline constexpr std::uint16_t Lph = 0x001A;
inline constexpr std::uint16_t Cyc = 0x001B;
inline constexpr std::uint16_t Hys = 0x001E;
inline constexpr std::uint16_t Cycb = 0x0020;
inline constexpr std::uint16_t Cact = 0x0021;
inline constexpr std::uint16_t Hysb = 0x0024;
inline constexpr std::uint16_t Db = 0x0025;
inline constexpr std::uint16_t Pdb = 0x0026;
inline constexpr std::uint16_t Sh = 0x0027;
inline constexpr std::uint16_t Sl = 0x0028;
inline constexpr std::uint16_t Trselect = 0x0029;
inline constexpr std::uint16_t Trsh = 0x002A;
inline constexpr std::uint16_t Trsl = 0x002B;
inline constexpr std::uint16_t Stlh = 0x002C;
inline constexpr std::uint16_t Stll = 0x002D;
inline constexpr std::uint16_t Dp = 0x002E;
inline constexpr std::uint16_t Hosei = 0x002F;
inline constexpr std::uint16_t Filt = 0x0030;
inline constexpr std::uint16_t Lock = 0x0031;
inline constexpr std::uint16_t Stsv = 0x0032;
inline constexpr std::uint16_t Stsel = 0x0033;
inline constexpr std::uint16_t Rtyst = 0x0034;
inline constexpr std::uint16_t Tmsel = 0x0035;
inline constexpr std::uint16_t Stptime = 0x0036;
inline constexpr std::uint16_t Stptemp = 0x0037;
inline constexpr std::uint16_t Petm = 0x0038;
inline constexpr std::uint16_t Svhold = 0x0039;
inline constexpr std::uint16_t TS1sel = 0x003A; // ..TS5sel = 0x003E
inline constexpr std::uint16_t Otim = 0x0046;
inline constexpr std::uint16_t Ctim = 0x0047;

// Operation items.
inline constexpr std::uint16_t ManualSwitch = 0x000B;
inline constexpr std::uint16_t ManualMV = 0x000C;
inline constexpr std::uint16_t AutoTune = 0x000E;
inline constexpr std::uint16_t RunPattern = 0x003F;
inline constexpr std::uint16_t ModeSwitch = 0x0041;
inline constexpr std::uint16_t RunStop = 0x0042;
inline constexpr std::uint16_t Hold = 0x0043;
inline constexpr std::uint16_t Advance = 0x0044;
inline constexpr std::uint16_t BackAdvance = 0x0045;

// Monitor items (read only).
inline constexpr std::uint16_t Pv = 0x0080;
inline constexpr std::uint16_t Mv1 = 0x0081;
inline constexpr std::uint16_t Mv2 = 0x0082;
inline constexpr std::uint16_t Sv = 0x0083;
inline constexpr std::uint16_t StepTime = 0x0084;
inline constexpr std::uint16_t PatternStep = 0x0085;
inline constexpr std::uint16_t AlarmBits = 0x0086;
inline constexpr std::uint16_t TimeSignalBits = 0x0087;
inline constexpr std::uint16_t Status = 0x0088;

// Highest single item number below the indexed groups, plus one.
inline constexpr std::uint16_t kGeneralEnd = 0x0048;

} // namespace kv310sim::item

namespace kv310sim {

inline constexpr int kPatterns = 10;
inline constexpr int kSteps = 10;
inline constexpr int kBlocks = 10;
inline constexpr int kTimeSignalBlocks = 16;
inline constexpr int kTimeSignals = 8;

inline constexpr int kStepFields = 14;  // StepSV Tm Pbk Ts1..Ts8 Wbk Abk Obk
inline constexpr int kPidFields = 5;    // P I D Arw PB
inline constexpr int kAlarmFields = 4;  // A1..A4
inline constexpr int kOutputFields = 5; // Olh Oll Olhb Ollb Orat

namespace stepfield {
inline constexpr int StepSV = 0, Tm = 1, Pbk = 2, Ts1 = 3, Wbk = 11, Abk = 12, Obk = 13;
}
namespace pidfield {
inline constexpr int P = 0, I = 1, D = 2, Arw = 3, PB = 4;
}
namespace outfield {
inline constexpr int Olh = 0, Oll = 1, Olhb = 2, Ollb = 3, Orat = 4;
}
namespace patfield {
inline constexpr int Rep = 0, Chain = 1;
}
namespace tsfield {
inline constexpr int Tsoff = 0, Tson = 1;
}

enum class SettingGroup { General, Step, Pattern, Pid, Wait, Alarm, Output, TimeSignal };

// Where a setting item lives. For General, `field` is the item number itself.
struct SettingRef {
    SettingGroup group = SettingGroup::General;
    int index = 0; // pattern, block or time-signal block
    int step = 0;  // step (Step group only)
    int field = 0;
};

// The setting an item number refers to; nothing for operation, monitor,
// access or unknown items.
std::optional<SettingRef> settingForItem(std::uint16_t item);

} // namespace kv310sim
