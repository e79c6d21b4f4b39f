// Printing a window's picture on one page, and the printer choice, as plain
// arithmetic and look-ups.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

// Landscape when the picture is wider than high.
bool printsLandscape(int pictureWidth, int pictureHeight);

struct PrintSize {
    double width = 0;
    double height = 0;
};

// The largest size of the picture's aspect ratio inside the printable area:
// the full printable width when the picture is at least as wide (relative to
// its height) as the area, else the full printable height. Zero for an empty
// picture or area.
PrintSize fitPictureToPage(double pictureWidth, double pictureHeight, double printableWidth, double printableHeight);

// PrinterChoice values besides an index into the printer list.
constexpr int kPrinterNotFound = -1;
constexpr int kPrinterChoiceCancelled = -2;

// The index of the printer whose device name equals `name` exactly, or -1.
int printerIndex(const std::vector<std::string>& names, const std::string& name);

} // namespace vantrel
