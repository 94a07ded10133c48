#include "pcx.h"

namespace {

// A buffered stream as the loader's source.
class FileSource : public PcxSource {
  public:
    explicit FileSource(FILE *f) : f_(f) {}
    uint32_t read(void *buf, uint32_t n) override {
        return static_cast<uint32_t>(std::fread(buf, 1, n, f_));
    }
    int next() override { return getc(f_); }
    bool tail(uint8_t *buf, uint32_t n) override {
        // A file shorter than the palette has none; its colours stay 0.
        if (std::fseek(f_, -static_cast<long>(n), SEEK_END) != 0) return false;
        return std::fread(buf, 1, n, f_) == n;
    }

  private:
    FILE *f_;
};

} // namespace

void pcx_load(const char *name, PcxImage &img) {
    FILE *f = pcx_fopen(name);
    if (!f) fatal(1);
    FileSource src(f);
    // On failure the stream stays open: fatal closes it.
    if (int16_t code = pcx_read(src, img)) fatal(code);
    pcx_fclose(f);
}
