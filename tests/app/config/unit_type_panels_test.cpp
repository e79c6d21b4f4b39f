#include "config/unit_type_panels.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(SpecPaging, PagesFollowTheUnitCount)
{
    struct Case {
        int unitCount, requested, page;
        bool secondPanel;
    };
    const Case cases[] = {
        {5, 0, 0, true},    {5, 2, 2, true},    {5, 4, 4, false}, // (0,1), (2,3), (4) alone
        {5, 6, 4, false},                                         // past the last unit: back by 2
        {4, 2, 2, true},    {4, 4, 2, true},                      // even count: last page is full
        {1, 0, 0, false},   {1, 2, 0, false},                     // one unit: panel 0 only
        {32, 30, 30, true}, {32, 31, 30, true},                   // a typed odd value falls to its page
        {5, 30, 4, false},                                        // a typed value far out lands on the last page
        {5, -3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unitCount << " units, asked " << c.requested);
        const int page = specPageStart(c.requested, c.unitCount);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(specSecondPanelVisible(page, c.unitCount), c.secondPanel);
    }
}

TEST(SpecPanels, OptionsMapToTheirRecordFieldsBothWays)
{
    TypeRecord fitted;
    fitted.InputType = 22;
    fitted.Alarm1Type = 13;
    fitted.Alarm2Type = 5;
    fitted.LaAbsent = false;
    fitted.DxOption = 2;
    fitted.TxAbsent = false;
    fitted.TsAbsent = true;
    fitted.OnOffAllowed = false;

    const SpecPanelChoice c = specPanelFromRecord(fitted);
    EXPECT_EQ(c.inputRange, 22);
    EXPECT_EQ(c.alarm1, 13);
    EXPECT_EQ(c.alarm2, 5);
    EXPECT_EQ(c.la, 1);    // "LA"
    EXPECT_EQ(c.dx, 2);    // "DA"
    EXPECT_EQ(c.tx, 1);    // "TAorTV"
    EXPECT_EQ(c.ts, 0);    // "None"
    EXPECT_EQ(c.model, 1); // second model

    // Every field comes from the panel, not from the stored record.
    const TypeRecord back = specRecordFromPanel(c, TypeRecord{});
    EXPECT_EQ(back.InputType, 22);
    EXPECT_EQ(back.Alarm1Type, 13);
    EXPECT_EQ(back.Alarm2Type, 5);
    EXPECT_EQ(back.LaAbsent, false);
    EXPECT_EQ(back.DxOption, 2);
    EXPECT_EQ(back.TxAbsent, false);
    EXPECT_EQ(back.TsAbsent, true);
    EXPECT_EQ(back.OnOffAllowed, false);

    const SpecPanelChoice defaults = specPanelFromRecord(TypeRecord{});
    EXPECT_EQ(defaults.la + defaults.dx + defaults.tx + defaults.ts + defaults.model, 0); // all "None", first model
}

TEST(SpecPanels, InputCodeWithoutListEntrySurvivesUnlessChanged)
{
    TypeRecord stored;
    stored.InputType = 33;
    SpecPanelChoice c = specPanelFromRecord(stored);
    EXPECT_EQ(c.inputRange, -1);
    EXPECT_EQ(specRecordFromPanel(c, stored).InputType, 33);

    c.inputRange = 3;
    EXPECT_EQ(specRecordFromPanel(c, stored).InputType, 3);
}

} // namespace
} // namespace vantrel
