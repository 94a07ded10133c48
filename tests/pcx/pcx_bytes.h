// Small PCX files made in the tests, byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pcx.h"

using Bytes = std::vector<uint8_t>;

// A valid version-5, RLE, 8-bit header for a picture of xmax+1 by ymax+1.
inline PcxHeader good_header(uint16_t xmax, uint16_t ymax) {
    PcxHeader h{};
    h.manufacturer = 10;
    h.version = 5;
    h.encoding = 1;
    h.bitsperpixel = 8;
    h.xmax = xmax;
    h.ymax = ymax;
    h.nplanes = 1;
    h.bytesperline = static_cast<uint16_t>(xmax + 1 + ((xmax + 1) & 1));
    return h;
}

// Header, image data, then the marker 0Ch and 768 palette bytes (when given).
inline Bytes pcx_file(const PcxHeader &h, const Bytes &data, const Bytes &palette = Bytes()) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&h);
    Bytes f(p, p + sizeof h);
    f.insert(f.end(), data.begin(), data.end());
    if (!palette.empty()) {
        f.push_back(0x0C);
        f.insert(f.end(), palette.begin(), palette.end());
    }
    return f;
}

// The loader's source over bytes in memory; a read gives at most `limit`
// bytes, as a pipe or a slow device may.
class MemSource : public PcxSource {
  public:
    explicit MemSource(Bytes b, uint32_t limit = UINT32_MAX) : b_(std::move(b)), limit_(limit) {}
    uint32_t read(void *buf, uint32_t n) override {
        uint32_t k = 0;
        for (auto *out = static_cast<uint8_t *>(buf); k < n && k < limit_ && at_ < b_.size(); k++)
            out[k] = b_[at_++];
        return k;
    }
    size_t taken() const { return at_; } // bytes read or stepped over so far
    int next() override { return at_ < b_.size() ? b_[at_++] : -1; }
    bool tail(uint8_t *buf, uint32_t n) override {
        if (b_.size() < n) return false;
        std::copy(b_.end() - n, b_.end(), buf);
        return true;
    }

  private:
    Bytes b_;
    uint32_t limit_;
    size_t at_ = 0;
};
