// Packs the icon's RGBA renderings into one Windows .ico with each size at 4,
// 8 and 24 bits per pixel. ImageMagick writes every true-colour icon image at
// 32 bits, so the container is written here.
//
// Usage: make_ico OUT.ico SIZE=FILE.rgba ...  (FILE: SIZE*SIZE*4 bytes, RGBA)

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Pixels lie row by row from the top, four bytes each; readPicture() checks that their number
// matches the size.
struct Picture {
  int size = 0;
  std::vector<uint8_t> rgba;
};

// The sixteen colours every 4-bit display has.
const std::vector<Rgb>& vgaPalette() {
  // The order counts: pixels store an index into this table, and iconImage() writes the table out
  // in the same order.
  static const std::vector<Rgb> palette{
      {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
      {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
      {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  return palette;
}

// A 6x6x6 colour cube plus a ramp of greys: good enough for a small flat picture.
const std::vector<Rgb>& cubePalette() {
  static const std::vector<Rgb> palette = [] {
    std::vector<Rgb> colours;
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 6; ++g) {
        for (int b = 0; b < 6; ++b) {
          colours.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
        }
      }
    }
    // The cube gives 216 colours, so 40 greys fill the table to 256. They run from 6 (255 / 41) to
    // 248 (40 * 255 / 41), leaving out black and white, which the cube already has.
    for (int i = 1; colours.size() < 256; ++i) {
      const auto grey = uint8_t(i * 255 / 41);
      colours.push_back({grey, grey, grey});
    }
    return colours;
  }();
  return palette;
}

// Returns the index with the smallest weighted squared distance, where green counts most and blue
// least. On a tie the lower index wins. The result fits a byte because no palette here has more
// than 256 entries.
uint8_t nearest(const std::vector<Rgb>& palette, Rgb c) {
  int best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < palette.size(); ++i) {
    const long dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
    const long distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
    if (bestDistance < 0 || distance < bestDistance) {
      best = int(i);
      bestDistance = distance;
    }
  }
  return uint8_t(best);
}

// Low byte first, as the icon format wants its numbers; put32() relies on this and writes the low
// half first.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Bitmap rows are padded to whole 32-bit words: a mask row of 48 pixels needs 6 bytes but takes
// (48 + 31) / 32 * 4 = 8.
size_t rowBytes(int bits, int width) {
  return size_t((bits * width + 31) / 32 * 4);
}

// The mask has one bit per pixel, so partial transparency is cut at half: alpha 127 is
// see-through, 128 is solid.
bool opaque(const Picture& p, int x, int y) {
  return p.rgba[size_t((y * p.size + x) * 4 + 3)] >= 128;
}

Rgb colourAt(const Picture& p, int x, int y) {
  if (!opaque(p, x, y)) {
    return {0, 0, 0};  // black under a set mask bit leaves the screen as it is
  }
  const uint8_t* px = &p.rgba[size_t((y * p.size + x) * 4)];
  return {px[0], px[1], px[2]};
}

// BITMAPINFOHEADER, palette, colour rows and mask rows, both bottom-up.
std::vector<uint8_t> iconImage(const Picture& p, int bits) {
  // No palette means 24 bits, where the pixels hold the colours themselves.
  const std::vector<Rgb>* palette = bits == 4   ? &vgaPalette()
                                    : bits == 8 ? &cubePalette()
                                                : nullptr;
  const size_t xorRow = rowBytes(bits, p.size), andRow = rowBytes(1, p.size);
  std::vector<uint8_t> out;
  put32(out, 40);
  put32(out, uint32_t(p.size));
  put32(out, uint32_t(p.size * 2));  // colour and mask stacked
  put16(out, 1);
  put16(out, uint32_t(bits));
  put32(out, 0);
  // Counts the pixel and mask rows only, without the header and palette.
  put32(out, uint32_t((xorRow + andRow) * size_t(p.size)));
  put32(out, 0);
  put32(out, 0);
  put32(out, palette ? uint32_t(palette->size()) : 0);
  put32(out, 0);
  if (palette) {
    for (const Rgb& c : *palette) {
      // Palette entries are stored blue first with a zero fourth byte, and the 24-bit pixels below
      // use the same blue, green, red order.
      out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
  }
  for (int y = p.size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(xorRow, 0);
    for (int x = 0; x < p.size; ++x) {
      const Rgb c = colourAt(p, x, y);
      if (bits == 24) {
        row[size_t(x * 3)] = c.b;
        row[size_t(x * 3 + 1)] = c.g;
        row[size_t(x * 3 + 2)] = c.r;
      } else if (bits == 8) {
        row[size_t(x)] = nearest(*palette, c);
      } else {
        // Two pixels share a byte, the left one in the high half: x = 4 and x = 5 both go to byte
        // 2. The row starts as zeros, so OR can add each half.
        row[size_t(x / 2)] |= uint8_t(nearest(*palette, c) << (x % 2 ? 0 : 4));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = p.size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(andRow, 0);
    for (int x = 0; x < p.size; ++x) {
      if (!opaque(p, x, y)) {
        // A set bit marks a transparent pixel, and the leftmost pixel is the highest bit: x = 10
        // sets 0x20 in byte 1.
        row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

bool readPicture(const std::string& argument, Picture& picture) {
  const size_t eq = argument.find('=');
  if (eq == std::string::npos) {
    return false;
  }
  picture.size = std::stoi(argument.substr(0, eq));
  std::ifstream in(argument.substr(eq + 1), std::ios::binary);
  picture.rgba.assign(std::istreambuf_iterator<char>(in), {});
  // The directory entry holds the size in one byte, hence the limit of 255. A file that can't be
  // opened reads as empty and fails the length check.
  return picture.size > 0 && picture.size < 256 &&
         picture.rgba.size() == size_t(picture.size * picture.size * 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_ico OUT.ico SIZE=FILE.rgba ...\n");
    return 2;
  }
  std::vector<std::vector<uint8_t>> images;
  // Runs parallel to images: entry i describes image i.
  std::vector<std::array<int, 2>> formats;  // size, bits
  for (int i = 2; i < argc; ++i) {
    Picture picture;
    if (!readPicture(argv[i], picture)) {
      std::fprintf(stderr, "make_ico: cannot use %s\n", argv[i]);
      return 1;
    }
    for (int bits : {4, 8, 24}) {
      images.push_back(iconImage(picture, bits));
      formats.push_back({picture.size, bits});
    }
  }
  std::vector<uint8_t> ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, uint32_t(images.size()));
  // Image data begins after the 6-byte header and a 16-byte entry per image; one picture makes
  // three images, so the first starts at 54.
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const auto [size, bits] = formats[i];
    // The colour count is one byte, too small for 256, so 8 bits writes 0 just as 24 bits does.
    ico.insert(ico.end(), {uint8_t(size), uint8_t(size), uint8_t(bits == 4 ? 16 : 0), 0});
    put16(ico, 1);
    put16(ico, uint32_t(bits));
    put32(ico, uint32_t(images[i].size()));
    put32(ico, offset);
    offset += uint32_t(images[i].size());
  }
  // Must keep the order of the directory loop, since the offsets were added up in that order.
  for (const auto& image : images) {
    ico.insert(ico.end(), image.begin(), image.end());
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(ico.data()), std::streamsize(ico.size()));
  return out ? 0 : 1;
}
