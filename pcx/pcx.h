// The picture module: allocation tracker and fatal errors, the PCX loader,
// mode 13h with its palette and back buffer, and the blitters.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pc.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the PCX header is read as it lies in the file: little-endian hosts only"
#endif

// ---- Allocation tracker and fatal errors.
extern void *track_table[10];
extern int16_t track_count;
// A new block of size bytes, recorded; null when the table is full or the
// heap is exhausted. Its bytes are zero.
void *track_alloc(uint32_t size);
// Frees every recorded block and empties the table.
void track_freeall();
// Prints the code's message, frees the tracked blocks, closes the streams the
// module opened and exits with code (the host keeps its low 8 bits: -1 is 255).
[[noreturn]] void fatal(int16_t code);
// Streams that fatal closes: the module opens its files through these.
FILE *pcx_fopen(const char *name);
void pcx_fclose(FILE *f);

// ---- PCX pictures.
struct PcxHeader {
    uint8_t manufacturer;
    uint8_t version;
    uint8_t encoding;
    uint8_t bitsperpixel;
    uint16_t xmin, ymin;
    uint16_t xmax, ymax; // after loading: the even width and height
    uint16_t hdpi, vdpi;
    uint8_t colormap[48];
    uint8_t reserved;
    uint8_t nplanes;
    uint16_t bytesperline;
    uint16_t paletteinfo;
    uint16_t hscreensize, vscreensize;
    uint8_t filler[54];
};
static_assert(sizeof(PcxHeader) == 128, "the header is the file's first 128 bytes");

struct PcxImage {
    PcxHeader header;
    uint8_t *pixels;         // width x height bytes, row after row
    uint8_t palette[256][3]; // red, green, blue, 0-63
};

inline uint16_t pcx_width(const PcxImage &img) { return img.header.xmax; }
inline uint16_t pcx_height(const PcxImage &img) { return img.header.ymax; }

// Loads the file into img, or ends the program through fatal.
void pcx_load(const char *name, PcxImage &img);

// The loader's parts, apart from files and fatal, so they can be driven from
// memory.
class PcxSource {
  public:
    virtual ~PcxSource() = default;
    // Up to n bytes from the current position; the count that arrived.
    virtual uint32_t read(void *buf, uint32_t n) = 0;
    // The next byte, or -1 past the end.
    virtual int next() = 0;
    // The source's last n bytes; false when it is shorter than n.
    virtual bool tail(uint8_t *buf, uint32_t n) = 0;
};
// 0 when the picture was read; else the fatal code (1-5, 7). A source that
// ends early leaves the rest of the pixels 0, and a palette it cannot hold 0.
int16_t pcx_read(PcxSource &src, PcxImage &img);
// 0 or the code of the first check that fails (2-5).
int16_t pcx_check(const PcxHeader &h);
// Writes the even width and height into xmax and ymax; returns their product.
uint32_t pcx_fix_size(PcxHeader &h);
// Run-length decoding of one continuous stream into exactly size bytes;
// stops early, leaving the rest untouched, when the source ends.
void pcx_decode(PcxSource &src, uint8_t *pixels, uint32_t size);
void pcx_palette(const uint8_t raw[768], uint8_t palette[256][3]);

// ---- Mode 13h, palette and back buffer.
extern uint8_t *backbuff; // 320 x 200, set once by video_graphics
void video_graphics();
void video_text();
// Rows 0-188 of backbuff to the screen, with the interrupt flag clear.
void flip();
void set_dac(int16_t index, const uint8_t *rgb);
void set_palette(const PcxImage &img);

// ---- Blitters: colour 0 is transparent in blit_sprite and blit_direct.
// Nothing is read outside the picture nor written outside the frame.
void blit_image(const PcxImage &img);
void blit_sprite(int16_t x, int16_t y, int16_t sx0, int16_t sy0, int16_t sx1, int16_t sy1,
                 const PcxImage &img);
void blit_direct(int16_t x, int16_t y, const PcxImage &img);
