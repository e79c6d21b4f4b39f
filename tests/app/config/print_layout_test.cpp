#include "config/print_layout.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(PrintLayout, OrientationFollowsThePicturesAspect)
{
    EXPECT_TRUE(printsLandscape(800, 600));
    EXPECT_FALSE(printsLandscape(600, 800));
    EXPECT_FALSE(printsLandscape(500, 500));
}

TEST(PrintLayout, PictureFillsTheLimitingSideWithItsAspectKept)
{
    struct Case {
        double pw, ph, aw, ah, w, h;
    };
    const Case cases[] = {
        {800, 600, 1000, 800, 1000, 750},          // wider than the area: full width
        {800, 600, 1000, 700, 700 * 4.0 / 3, 700}, // area wider than 4:3: full height
        {800, 600, 1200, 900, 1200, 900},          // same aspect: both
        {400, 900, 1000, 1300, 1300 * 4.0 / 9, 1300},
        {100, 50, 10000, 8000, 10000, 5000}, // small pictures grow
        {0, 600, 1000, 800, 0, 0},
        {800, 600, 0, 800, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah);
        const PrintSize s = fitPictureToPage(c.pw, c.ph, c.aw, c.ah);
        EXPECT_DOUBLE_EQ(s.width, c.w);
        EXPECT_DOUBLE_EQ(s.height, c.h);
        EXPECT_LE(s.width, c.aw);
        EXPECT_LE(s.height, c.ah);
    }
}

TEST(PrintLayout, PrinterIsFoundByItsExactName)
{
    const std::vector<std::string> names{"Office", "Plotter", "office"};
    EXPECT_EQ(printerIndex(names, "Plotter"), 1);
    EXPECT_EQ(printerIndex(names, "office"), 2);
    EXPECT_EQ(printerIndex(names, "Plotter "), kPrinterNotFound);
    EXPECT_EQ(printerIndex(names, ""), kPrinterNotFound);
    EXPECT_EQ(printerIndex({}, "Office"), kPrinterNotFound);
}

} // namespace
} // namespace vantrel
