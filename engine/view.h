#pragma once

namespace fractal {

inline constexpr int kWidth = 500;
inline constexpr int kHeight = 400;

// The fractal types: the Type group's item index. Any value but 0 renders a Julia set.
inline constexpr int kMandelbrot = 0;
inline constexpr int kJulia = 1;

// The rectangle of the plane the picture shows. xmax and ymax are the edges just past the last
// column and row; the imaginary axis grows downward.
struct View {
    double xmin = -2.1;
    double xmax = 0.9;
    double ymin = -1.2;
    double ymax = 1.2;
    bool zoomed = false; // set by a mouse zoom: the next render keeps the view
};

// The picture a pass computes: the window's is kWidth x kHeight; the command may ask for more.
struct PictureSize {
    int width = kWidth;
    int height = kHeight;
};

struct Point {
    double x;
    double y;
};

// Sets the preset of type 0 or 1 unless the view was zoomed; other types leave it alone.
void applyPreset(View& view, int type);

// The plane point of pixel (i, j): columns divide the view by the width, rows by the height.
Point pixelPoint(const View& view, int i, int j, PictureSize size = {});

// Its two halves: the real part depends on the column alone, the imaginary part on the row.
double columnX(const View& view, int i, PictureSize size = {});
double rowY(const View& view, int j, PictureSize size = {});

// A pixel rectangle by two corners, as a drag leaves them.
struct PixelRect {
    int x0;
    int y0;
    int x1;
    int y1;
};

// The same rectangle with x0 <= x1 and y0 <= y1, as zoomTo takes it.
PixelRect ordered(PixelRect rect);

// Maps the pixel rectangle (x0, y0)-(x1, y1), corners ordered, to the next view and sets
// zoomed. On overflow the view is left exactly as it was.
void zoomTo(View& view, int x0, int y0, int x1, int y1);

// A rectangle in pixels of the window's picture whose corners are multiples of 1/denominator,
// as the window's zoom about a point, pan and full screen need: they fall between pixels.
// Corners ordered; coordinates and the denominator small enough for any picture on a screen.
struct PixelFraction {
    long x0;
    long y0;
    long x1;
    long y1;
    long denominator = 1;
};

// As zoomTo, at corners between pixels: xmin + x0 (xmax - xmin) / (500 denominator).
void zoomTo(View& view, const PixelFraction& rect);

// The rectangle a zoom by magnify/shrink about the point (x, y)/denominator of the picture goes
// to, which keeps that point where it is: magnify above shrink zooms in, below zooms out.
PixelFraction zoomAbout(long x, long y, long denominator, long magnify, long shrink);

// The rectangle a view moved by (dx, dy)/denominator pixels goes to: the picture moves the
// other way.
PixelFraction movedBy(long dx, long dy, long denominator);

// The rectangle of a picture of the given size whose middle 500 x 400 pixels are the window's
// picture, at the same pixel spacing: in halves of a pixel, as an odd margin needs.
PixelFraction widened(PictureSize size);

} // namespace fractal
