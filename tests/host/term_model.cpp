/*
 * Plays the receiving side of a terminal: it takes program output as bytes and keeps what the
 * screen would hold, as character cells, a canvas of sixel pixels and kitty images by id. feed
 * walks the bytes, puts characters into cells and hands each escape sequence to csi, dcs or apc,
 * which take the index just past the introducer and return where reading goes on. They share the
 * cursor and the current colours, so the order of the input decides where things land and how they
 * look. Input the model doesn't accept is reported through fail.
 */
#include "term_model.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <zlib.h>

double distance(Rgb a, Rgb b) {
    return std::sqrt(
        double((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)));
}

Rgb xterm256(int n) {
    static const Rgb ANSI[16] = {{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                                 {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
                                 {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    if (n < 16) return ANSI[n];
    if (n < 232) {
        static const int L[6] = {0, 95, 135, 175, 215, 255};
        // The colour cube, six levels to a channel with red the slowest: 208 becomes 192, whose
        // digits in base six are 5, 2 and 0, giving 255, 135, 0.
        n -= 16;
        return {L[n / 36], L[n / 6 % 6], L[n % 6]};
    }
    // The grey ramp runs from 8 at 232 to 238 at 255.
    int v = 8 + 10 * (n - 232);
    return {v, v, v};
}

// The canvas starts at -1, which no sixel colour can equal, so an undrawn pixel differs from a
// black one, which is 0.
TermModel::TermModel(int cols, int rows, int cell_w, int cell_h)
    : cols_(cols), rows_(rows), cw_(cell_w), ch_(cell_h), cells_(size_t(cols * rows)),
      pixels_(size_t(cols * cell_w * rows * cell_h), -1) {}

namespace {

// An empty field counts as 0, so "5;;7" gives 5, 0, 7, but an empty string gives no numbers at
// all; callers check the size before they index.
std::vector<int> numbers(const std::string &s, char sep) {
    std::vector<int> out;
    std::stringstream ss(s);
    std::string n;
    while (std::getline(ss, n, sep)) out.push_back(n.empty() ? 0 : std::stoi(n));
    return out;
}

std::vector<uint8_t> unbase64(const std::string &s) {
    std::vector<uint8_t> out;
    uint32_t v = 0;
    int bits = 0;
    for (char c : s) {
        int d = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        // Padding and anything else outside the alphabet is skipped, not treated as an error.
        if (d < 0) continue;
        v = v << 6 | uint32_t(d);
        // Fewer than 8 bits are left waiting after each step, so older ones may fall off the top
        // of v. For "TW", 19 and 22 make 12 bits; the upper 8 give 77 and 4 stay for the next
        // character.
        if ((bits += 6) >= 8) out.push_back(uint8_t(v >> (bits -= 8)));
    }
    return out;
}

std::map<std::string, std::string> keys_of(const std::string &control) {
    std::map<std::string, std::string> k;
    std::stringstream ss(control);
    std::string kv;
    while (std::getline(ss, kv, ','))
        if (kv.find('=') != std::string::npos)
            k[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
    return k;
}

} // namespace

// There is no wrapping: after the last column the cursor rests at cols_, and only a further
// character fails, leaving the cells as they were.
void TermModel::put(char32_t g) {
    if (col_ >= cols_ || row_ >= rows_) return fail("a cell written past the screen");
    ModelCell &c = cells_[size_t(row_ * cols_ + col_)];
    c = {g, fg_, bg_};
    touched.push_back({col_, row_});
    col_++;
}

void TermModel::sgr(const std::vector<int> &p) {
    for (size_t i = 0; i < p.size(); i++) {
        int v = p[i];
        if (v == 0) {
            fg_ = {255, 255, 255}, bg_ = {0, 0, 0};
        } else if ((v == 38 || v == 48) && i + 1 < p.size() && p[i + 1] == 2 && i + 4 < p.size()) {
            (v == 38 ? fg_ : bg_) = {p[i + 2], p[i + 3], p[i + 4]};
            forms_["2"]++;
            // Steps over the mode and the three channels, with the loop's own step passing the 38
            // or 48; otherwise a channel value would be read as a code of its own.
            i += 4;
        } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? fg_ : bg_) = xterm256(p[i + 2]);
            forms_["5"]++;
            i += 2;
        } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
            // Bright codes go to the upper half of the 16 colours: 91 becomes 9, while 31 becomes
            // 1.
            fg_ = xterm256(v >= 90 ? v - 90 + 8 : v - 30);
            forms_["16"]++;
        } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
            bg_ = xterm256(v >= 100 ? v - 100 + 8 : v - 40);
            forms_["16"]++;
        } else {
            fail("SGR " + std::to_string(v));
        }
    }
}

size_t TermModel::csi(const std::string &s, size_t i) {
    size_t end = s.find_first_not_of("0123456789;?", i);
    if (end == std::string::npos) return fail("CSI cut short"), s.size();
    if (s[end] == 0x1b) return end; // an escape cuts a sequence short, as in a terminal
    std::string params = s.substr(i, end - i);
    char f = s[end];
    if (f == 'H') {
        std::vector<int> p = numbers(params, ';');
        // Positions count from 1 on the wire and from 0 here, and a missing or zero one means 1:
        // "5;10" is row 4, column 9, and a bare H is the top left corner.
        row_ = (p.size() > 0 && p[0] ? p[0] : 1) - 1;
        col_ = (p.size() > 1 && p[1] ? p[1] : 1) - 1;
    } else if (f == 'm') {
        sgr(params.empty() ? std::vector<int>{0} : numbers(params, ';'));
    } else if (f == 'J' && params == "2") {
        for (ModelCell &c : cells_) c = ModelCell{};
        std::fill(pixels_.begin(), pixels_.end(), -1);
    } else if (!(f == 'K' && params == "2") && !((f == 'h' || f == 'l') && params[0] == '?')) {
        // Erasing a line with 2K and private modes, which start with '?', are let through without
        // any effect on the model.
        fail("CSI " + params + f);
    }
    return end + 1;
}

// A sixel image at the cursor: the canvas takes its colours, as a terminal
// with private colour registers would.
size_t TermModel::dcs(const std::string &s, size_t i) {
    size_t end = s.find("\x1b\\", i);
    if (end == std::string::npos) return fail("DCS not ended"), s.size();
    std::string body = s.substr(i, end - i);
    size_t q = body.find('q');
    if (q == std::string::npos || body.substr(0, q) != "0;1;0")
        fail("sixel introducer " + body.substr(0, q));
    images.push_back({col_, row_});
    // Registers last for this image only, and choosing one it has not defined gives black.
    std::map<int, int32_t> regs;
    int32_t colour = 0;
    int x = 0, y = 0, x0 = col_ * cw_, y0 = row_ * ch_, w = cols_ * cw_, h = rows_ * ch_;
    for (size_t k = q + 1; k < body.size();) {
        char c = body[k];
        auto num_end = [&](size_t from) { return body.find_first_not_of("0123456789;", from); };
        if (c == '"' || c == '#' || c == '!') {
            size_t e = num_end(k + 1);
            // Five numbers define a register and one selects it; defining doesn't select. Channels
            // are percentages rounded to 0..255, so 50 becomes 128.
            std::vector<int> p = numbers(body.substr(k + 1, e - k - 1), ';');
            if (c == '#' && p.size() == 5)
                regs[p[0]] = (p[2] * 255 + 50) / 100 << 16 | (p[3] * 255 + 50) / 100 << 8 |
                             (p[4] * 255 + 50) / 100;
            if (c == '#' && p.size() == 1) colour = regs.count(p[0]) ? regs[p[0]] : 0;
            int times = c == '!' && !p.empty() ? p[0] : 0;
            k = e;
            if (c != '!') continue;
            if (k >= body.size()) break;
            // The byte after the count is the sixel to repeat: "!10~" draws ten full columns.
            c = body[k];
            for (int t = 0; t < times; t++, x++)
                for (int b = 0; b < 6; b++)
                    if ((c - '?') >> b & 1 && x0 + x < w && y0 + y + b < h)
                        pixels_[size_t((y0 + y + b) * w + x0 + x)] = colour;
            k++;
        } else if (c == '$') {
            // Back to the left edge of the same band, so another colour can be laid over it; '-'
            // below moves on to the next band, six pixels down.
            x = 0, k++;
        } else if (c == '-') {
            x = 0, y += 6, k++;
        } else if (c >= '?' && c <= '~') {
            // Each byte less '?' is a column of six bits, lowest at the top: 'A' is 2 and sets
            // only the second pixel. Clear bits leave the canvas as it was, and pixels beyond the
            // right or bottom edge are dropped.
            for (int b = 0; b < 6; b++)
                if ((c - '?') >> b & 1 && x0 + x < w && y0 + y + b < h)
                    pixels_[size_t((y0 + y + b) * w + x0 + x)] = colour;
            x++, k++;
        } else {
            fail(std::string("sixel byte ") + c), k++;
        }
    }
    return end + 2;
}

// One chunk of a kitty image; the last one completes it, under its id.
size_t TermModel::apc(const std::string &s, size_t i) {
    size_t end = s.find("\x1b\\", i);
    if (end == std::string::npos || s[i] != 'G') return fail("APC"), s.size();
    std::string body = s.substr(i + 1, end - i - 1);
    std::string control = body.substr(0, body.find(';'));
    std::string data = body.find(';') == std::string::npos ? "" : body.substr(body.find(';') + 1);
    std::map<std::string, std::string> k = keys_of(control);
    // This must come before k["a"] is read, since indexing the map creates the key.
    if (k.count("a")) kitty_keys_.clear(), kitty_data_.clear(); // a new command ends an upload
    if (k["a"] == "d") {
        if (k["d"] == "A") kitty_.clear();
        return end + 2;
    }
    // Size, id and format are read from the first chunk's keys; from later chunks only the data
    // and m count.
    if (kitty_keys_.empty()) kitty_keys_ = control;
    kitty_data_ += data;
    if (k["m"] == "1") return end + 2;
    std::map<std::string, std::string> first = keys_of(kitty_keys_);
    auto number = [&](const char *key) {
        const std::string &v = first[key];
        return v.empty() || v.find_first_not_of("0123456789") != std::string::npos ? -1
                                                                                   : std::stoi(v);
    };
    KittyImage img;
    // The image is placed where the cursor stands when the last chunk arrives.
    img.col = col_, img.row = row_, img.keys = kitty_keys_;
    img.w = number("s"), img.h = number("v"), img.cols = std::max(0, number("c")),
    img.rows = std::max(0, number("r"));
    std::vector<uint8_t> packed = unbase64(kitty_data_);
    bool whole = img.w > 0 && img.h > 0 && number("i") > 0 && first["o"] == "z";
    if (whole) {
        img.rgba.resize(size_t(img.w * img.h * 4));
        uLongf n = uLongf(img.rgba.size());
        // The data must unpack to exactly four bytes a pixel, 24 for a 2 by 3 image: more doesn't
        // fit the buffer, and less shows in n.
        whole = uncompress(img.rgba.data(), &n, packed.data(), uLong(packed.size())) == Z_OK &&
                n == img.rgba.size();
    }
    if (whole)
        kitty_[uint32_t(number("i"))] = img; // the same id replaces the image
    else
        kitty_dropped++; // as kitty does, its reply left unsaid (q=2)
    kitty_keys_.clear(), kitty_data_.clear();
    return end + 2;
}

// Cursor, colours and a chunked kitty upload carry over from one call to the next, but an escape
// sequence must be whole within one string.
void TermModel::feed(const std::string &s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        if (c == 0x1b && i + 1 < s.size()) {
            char t = s[i + 1];
            if (t == 0x1b) { // the second escape begins anew
                i++;
                continue;
            }
            if (t == '\\') { // kitty logs a string's end where none is open
                fail("ST with no string open");
                i += 2;
                continue;
            }
            // After an unknown escape the rest of the string is skipped, as its length can't be
            // told.
            i = t == '['   ? csi(s, i + 2)
                : t == 'P' ? dcs(s, i + 2)
                : t == '_' ? apc(s, i + 2)
                           : (fail("ESC"), s.size());
            continue;
        }
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte: E2 82 AC starts as 2, then grows to 0x82 and
        // 0x20AC.
        char32_t g = len == 1 ? c : c & (0xFF >> (len + 1));
        for (int k = 1; k < len; k++) {
            if (i + size_t(k) >= s.size() || (s[i + size_t(k)] & 0xC0) != 0x80) {
                len = k, g = 0xFFFD; // cut short: a replacement, and the next byte read anew
                break;
            }
            g = (g << 6) | (s[i + size_t(k)] & 0x3F);
        }
        // Line feeds and carriage returns fail too and still take a cell, so the output has to
        // move by cursor positioning.
        if (g < 0x20) fail("control byte");
        put(g);
        i += size_t(len);
    }
}
