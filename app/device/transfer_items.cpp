#include "device/transfer_items.h"

namespace vantrel {

std::vector<TransferPass> patternPasses(UnitSettings& unit)
{
    std::vector<TransferPass> passes;
    passes.reserve(1600);
    for (int p = 0; p < kPatterns; ++p) {
        PatternSettings& pat = unit.pattern[p];
        for (int s = 0; s < kSteps; ++s) {
            StepSettings& st = pat.step[s];
            int16_t* stepFields[14] = {&st.StepSV, &st.Tm,    &st.Pbk,   &st.Ts[0], &st.Ts[1], &st.Ts[2], &st.Ts[3],
                                       &st.Ts[4],  &st.Ts[5], &st.Ts[6], &st.Ts[7], &st.Wbk,   &st.Abk,   &st.Obk};
            const int base = 0x1000 + p * 0x100 + s * 0x10;
            for (int k = 0; k < 14; ++k)
                passes.push_back({base + k, stepFields[k], p, false});
            // Rep and Chain travel with every step: the unit expects them there.
            passes.push_back({0x7000 + p * 0x100, &pat.Rep, p, false});
            passes.push_back({0x7000 + p * 0x100 + 1, &pat.Chain, p, false});
        }
    }
    return passes;
}

std::vector<TransferPass> blockPasses(UnitSettings& unit)
{
    std::vector<TransferPass> passes;
    passes.reserve(272);
    for (int b = 0; b < kTimeSignalBlocks; ++b) {
        const int off = b * 0x100;
        if (b < kBlocks) {
            BlockSettings& bl = unit.block[b];
            int16_t* fields[15] = {&bl.P,  &bl.I,  &bl.D,   &bl.Arw,  &bl.PB,   &bl.Wait, &bl.A1,  &bl.A2,
                                   &bl.A3, &bl.A4, &bl.Olh, &bl.Oll,  &bl.Olhb, &bl.Ollb, &bl.Orat};
            const int items[15] = {0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x3000, 0x4000, 0x4001,
                                   0x4002, 0x4003, 0x5000, 0x5001, 0x5002, 0x5003, 0x5004};
            for (int k = 0; k < 15; ++k)
                passes.push_back({items[k] + off, fields[k], -1, false});
        } else {
            // Blocks 10..15 exist only as time-signal blocks; their other passes still count.
            for (int k = 0; k < 15; ++k)
                passes.push_back({0, nullptr, -1, false});
        }
        passes.push_back({0x6000 + off, &unit.tsblock[b].Tsoff, -1, false});
        passes.push_back({0x6001 + off, &unit.tsblock[b].Tson, -1, false});
    }
    return passes;
}

std::vector<TransferPass> otherPasses(UnitSettings& unit)
{
    OtherSettings& o = unit.other;
    const std::pair<int, int16_t*> list[] = {
        {0x000F, &o.Al3f},  {0x0010, &o.Al4f},    {0x0011, &o.A1hy},    {0x0012, &o.A2hy},   {0x0013, &o.A3hy},
        {0x0014, &o.A4hy},  {0x0015, &o.A1dy},    {0x0016, &o.A2dy},    {0x0017, &o.A3dy},   {0x0018, &o.A4dy},
        {0x0019, &o.Lpt},   {0x001A, &o.Lph},     {0x001B, &o.Cyc},     {0x001E, &o.Hys},    {0x0020, &o.Cycb},
        {0x0021, &o.Cact},  {0x0024, &o.Hysb},    {0x0025, &o.Db},      {0x0027, &o.Sh},     {0x0028, &o.Sl},
        {0x002C, &o.Stlh},  {0x002D, &o.Stll},    {0x002E, &o.Dp},      {0x002F, &o.Hosei},  {0x0030, &o.Filt},
        {0x0029, &o.Trselect}, {0x002A, &o.Trsh}, {0x002B, &o.Trsl},    {0x000D, &o.ATmd},   {0x0031, &o.Lock},
        {0x0032, &o.Stsv},  {0x0033, &o.Stsel},   {0x0034, &o.Rtyst},   {0x0035, &o.Tmsel},  {0x0036, &o.Stptime},
        {0x0037, &o.Stptemp}, {0x0038, &o.Petm},  {0x0039, &o.Svhold},  {0x003A, &o.TS1sel}, {0x003B, &o.TS2sel},
        {0x003C, &o.TS3sel}, {0x003D, &o.TS4sel}, {0x003E, &o.TS5sel},  {0x0026, &o.Pdb},    {0x0046, &o.Otim},
        {0x0047, &o.Ctim},
    };
    std::vector<TransferPass> passes;
    for (const auto& [item, field] : list)
        passes.push_back({item, field, -1, false});
    return passes;
}

std::vector<TransferPass> fixedPasses(UnitSettings& unit)
{
    FixedSettings& f = unit.fixed;
    const std::pair<int, int16_t*> list[] = {
        {0x0001, &f.FSv},   {0x0002, &f.FP},    {0x0003, &f.FI},    {0x0004, &f.FD},    {0x0005, &f.FArw},
        {0x0006, &f.FPb},   {0x0007, &f.Falm1}, {0x0008, &f.Falm2}, {0x0009, &f.Falm3}, {0x000A, &f.Falm4},
        {0x001C, &f.FOlh},  {0x001D, &f.FOll},  {0x0022, &f.FOlhb}, {0x0023, &f.FOllb}, {0x001F, &f.FOrat},
    };
    std::vector<TransferPass> passes;
    for (const auto& [item, field] : list)
        passes.push_back({item, field, -1, item == 0x001C || item == 0x0022});
    return passes;
}

} // namespace vantrel
