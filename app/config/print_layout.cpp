#include "config/print_layout.h"

namespace vantrel {

bool printsLandscape(int pictureWidth, int pictureHeight) { return pictureWidth > pictureHeight; }

PrintSize fitPictureToPage(double pictureWidth, double pictureHeight, double printableWidth, double printableHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || printableWidth <= 0 || printableHeight <= 0)
        return {};
    const double pictureRatio = pictureWidth / pictureHeight;
    const double printableRatio = printableWidth / printableHeight;
    if (pictureRatio >= printableRatio)
        return {printableWidth, printableWidth / pictureRatio};
    return {printableHeight * pictureRatio, printableHeight};
}

int printerIndex(const std::vector<std::string>& names, const std::string& name)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    return kPrinterNotFound;
}

} // namespace vantrel
