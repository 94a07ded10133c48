/*
 * Reads a console font file whole into memory, checks its header and fills 256 glyphs in code page
 * 437 order. The header step settles where the glyphs and the Unicode table lie, and its bounds
 * checks are what let the final glyph copy index the data directly. A failure at either step ends
 * the load with its reason in why.
 */
#include "font.h"
#include "messages.h"

#include "cp437.h"
#include "utf8.h"

#include <zlib.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

struct Psf {
    size_t count = 0, size = 0, offset = 0; // glyphs, bytes per glyph, first glyph
    bool table = false, utf8 = false;
    size_t table_at = 0;
};

// gzopen also reads files that are not compressed. A file that cannot be opened gives an empty
// result, which font_load reports as unreadable.
std::vector<uint8_t> read_all(const char *path) {
    std::vector<uint8_t> data;
    gzFile f = gzopen(path, "rb");
    if (!f) return data;
    uint8_t buf[8192];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    gzclose(f);
    return data;
}

// The cast keeps a top byte of 80h or more, such as the 86h of the PSF2 magic, from shifting into
// an int's sign bit.
uint32_t le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

bool parse_header(const std::vector<uint8_t> &d, Psf &psf, std::string &why) {
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        psf.count = (d[2] & 1) ? 512 : 256;
        psf.size = d[3];
        psf.offset = 4;
        psf.table = d[2] & 6;
        if (psf.size != 16) return why = message(Msg::FONT_NOT_8X16).text, false;
    } else if (d.size() >= 32 && le32(&d[0]) == 0x864AB572) {
        psf.offset = le32(&d[8]);
        psf.table = le32(&d[12]) & 1;
        psf.count = le32(&d[16]);
        psf.size = le32(&d[20]);
        psf.utf8 = true;
        if (le32(&d[24]) != 16 || le32(&d[28]) != 8 || psf.size != 16)
            return why = message(Msg::FONT_NOT_8X16).text, false;
    } else {
        return why = message(Msg::FONT_NOT_PSF).text, false;
    }
    // With 256 glyphs of 16 bytes after a 4-byte header, the table starts at 4 + 4096 = 4100.
    psf.table_at = psf.offset + psf.count * psf.size;
    // At least 256 glyphs are required because font_load may use any code from 0 to 255 as a glyph
    // index.
    if (psf.count < 256 || psf.table_at > d.size() || psf.offset > d.size())
        return why = message(Msg::FONT_INCOMPLETE).text, false;
    return true;
}

// Code point -> glyph, single code points only (sequences after FEh/FFFEh skipped).
std::map<char32_t, size_t> read_table(const std::vector<uint8_t> &d, const Psf &psf) {
    std::map<char32_t, size_t> map;
    const uint8_t *p = d.data() + psf.table_at, *end = d.data() + d.size();
    for (size_t g = 0; g < psf.count && p < end; g++) {
        bool seq = false;
        while (p < end) {
            char32_t c;
            if (psf.utf8) {
                if (*p == 0xFF) {
                    p++;
                    break;
                }
                if (*p == 0xFE) {
                    p++;
                    seq = true;
                    continue;
                }
                if (!utf8_next(p, end, &c)) continue; // a bad byte names no glyph
            } else {
                if (p + 2 > end) {
                    p = end;
                    break;
                }
                c = p[0] | p[1] << 8;
                p += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) {
                    seq = true;
                    continue;
                }
            }
            // emplace keeps the first glyph listed for a code point; later duplicates change
            // nothing.
            if (!seq) map.emplace(c, g);
        }
    }
    return map;
}

} // namespace

bool font_load(const char *path, Font &font, std::string &why) {
    std::vector<uint8_t> d = read_all(path);
    if (d.empty()) return why = msg(Msg::FONT_UNREADABLE, path), false;
    Psf psf;
    if (!parse_header(d, psf, why)) return false;
    std::map<char32_t, size_t> table;
    if (psf.table) table = read_table(d, psf);
    for (int code = 0; code < 256; code++) {
        auto it = table.find(cp437_glyph(uint8_t(code)));
        // A code point missing from the table, or a file without a table, falls back to the glyph
        // at the code's own position.
        size_t g = it != table.end() ? it->second : size_t(code);
        memcpy(font.glyph[code], &d[psf.offset + g * psf.size], FONT_H);
    }
    return true;
}
