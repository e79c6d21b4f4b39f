// Each unit's origin line follows what happened to that unit's values, and
// only to that unit's: a load, a receive, a copy, a send, a write that did not
// reach the unit. Run on the line against kv310-sim, as the window sees it.
#include "core/setting_codes.h"
#include "settings/setting_copy.h"
#include "settings/setting_files.h"
#include "settings/setting_window_model.h"
#include "sim_jobs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace vantrel;
using namespace vantrel::test;

namespace {

class OriginOnTheLine : public ::testing::Test, public SimJobs {
protected:
    // Two units answer; nothing answers for unit 2, which is not polled.
    void SetUp() override { startJobs({"--units", "2"}, 2); }

    void runJob(PendingJobValue kind, int unit, int destination = -1)
    {
        ASSERT_NE(line->submit(kind, unit, destination), 0u);
        tick();
        ASSERT_EQ(line->heldJob(), nullptr);
    }
    WriteEnd write(int unit, int code, int16_t value)
    {
        WriteRequest w;
        w.Unit = static_cast<int16_t>(unit);
        w.Code = static_cast<int16_t>(code);
        w.Value = value;
        writeSetting(state.settings, unit, code, 0, 0, value); // as the keypad stores it
        EXPECT_EQ(line->submitWrite(w), LineRefusal::None);
        for (int attempt = 0; attempt < kWriteAttempts && line->pendingWrite(); ++attempt)
            tick();
        EXPECT_EQ(line->pendingWrite(), nullptr);
        return line.events.writesEnded.empty() ? WriteEnd::Dropped : line.events.writesEnded.back().second;
    }
    std::array<std::string_view, 3> shown() const
    {
        return {StatusText(state, 0), StatusText(state, 1), StatusText(state, 2)};
    }
};

TEST_F(OriginOnTheLine, EachUnitSaysWhatHappenedToItsOwnValues)
{
    using A = std::array<std::string_view, 3>;
    EXPECT_EQ(shown(), (A{kStatusDefaults, kStatusDefaults, kStatusDefaults}));

    // A one-unit file goes into unit 1 only.
    state.settings.unit[0].fixed.FSv = 123;
    const std::string file = (folder.path() / "unit.dat").string();
    ASSERT_TRUE(saveSettingFile(state.settings, SettingFileKind::OneUnit, 0, 3, file));
    ASSERT_EQ(loadSettingFile(state.settings, SettingFileKind::OneUnit, 1, file), SettingFileResult::Done);
    EXPECT_EQ(shown(), (A{kStatusDefaults, kStatusFromFile, kStatusDefaults}));

    // Receiving unit 0 after that load: the unit's values, and unit 1 still the file's.
    runJob(PendingJobValue::Receive, 0);
    EXPECT_EQ(shown(), (A{kStatusFromUnit, kStatusFromFile, kStatusDefaults}));

    // An on-screen copy that changes nothing changes no origin; one that does, does.
    copyPatternInStore(state.settings, 0, 0, 3, 4);
    EXPECT_EQ(StatusText(state, 0), kStatusFromUnit);
    copyUnitInStore(state, 1, 2);
    EXPECT_EQ(shown(), (A{kStatusFromUnit, kStatusFromFile, kStatusChanged}));

    // The copy through the units replaces unit 1's file values with unit 0's,
    // and after the send unit 1 holds them.
    runJob(PendingJobValue::Copy, 0, 1);
    EXPECT_EQ(shown(), (A{kStatusFromUnit, kStatusFromUnit, kStatusChanged}));
    EXPECT_EQ(state.settings.unit[1].fixed.FSv, state.settings.unit[0].fixed.FSv);

    // A write the unit took leaves its origin; one that never reached a unit does not.
    EXPECT_EQ(write(0, SettingCode::FSv, 321), WriteEnd::Done);
    EXPECT_EQ(StatusText(state, 0), kStatusFromUnit);
    state.settings.Origin[2] = SettingOrigin::Unit;
    EXPECT_EQ(write(2, SettingCode::FSv, 321), WriteEnd::GivenUp);
    EXPECT_EQ(shown(), (A{kStatusFromUnit, kStatusFromUnit, kStatusChanged}));

    // Sending what was changed makes it the unit's; a file's values stay the file's.
    copyUnitInStore(state, 1, 0);
    state.settings.unit[0].fixed.FSv = 222;
    copyUnitInStore(state, 0, 1);
    ASSERT_EQ(StatusText(state, 1), kStatusChanged);
    runJob(PendingJobValue::Send, 1);
    EXPECT_EQ(StatusText(state, 1), kStatusFromUnit);
    EXPECT_EQ(readFromUnit(1, 0x0001), 222) << "FSv reached the unit";
    ASSERT_EQ(loadSettingFile(state.settings, SettingFileKind::OneUnit, 1, file), SettingFileResult::Done);
    runJob(PendingJobValue::Send, 1);
    EXPECT_EQ(StatusText(state, 1), kStatusFromFile);
}

} // namespace
