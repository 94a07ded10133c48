// One run of the demonstration's philosophers, for a seed and a number of
// ticks raised by hand, written out as the screen memory shows it: after
// every tick the virtual time and a 64-bit FNV-1a digest of the text page
// (or of the frame and the DAC), and every 500th tick the bytes themselves.
// Two builds of it, for two processors, must write the same file.
//   same_run text|picture SEED TICKS PICTURES_DIR OUT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "build.h"
#include "console.h"
#include "display.h"
#include "kernel.h"
#include "machine.h"
#include "pc.h"
#include "pcx.h"
#include "protocol.h"
#include "random.h"
#include "settings.h"
#include "state.h"

namespace {

uint64_t fnv(const uint8_t *p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

constexpr size_t PAGE = 80 * 25 * 2, FRAME = 320 * 200;

int usage() {
    fprintf(stderr, "uso: same_run text|picture SEED TICKS PICTURES_DIR OUT\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 6) return usage();
    bool text = strcmp(argv[1], "text") == 0;
    if (!text && strcmp(argv[1], "picture") != 0) return usage();
    long seed = strtol(argv[2], nullptr, 10), ticks = strtol(argv[3], nullptr, 10);
    if (seed < 0 || seed > 65535 || ticks <= 0) return usage();
    FILE *out = fopen(argv[5], "wb");
    if (!out || chdir(argv[4]) != 0) {
        perror(argv[5]);
        return 1;
    }
    char prog[] = "tovra", word[] = "-t";
    char *option[] = {prog, word, nullptr};
    read_option(text ? 2 : 1, option);
    if (!text) {
        // The order run_demo loads them in.
        pcx_load("mesa.pcx", table_pic);
        pcx_load("filo5.pcx", phil_pic[4]);
        pcx_load("filo4.pcx", phil_pic[3]);
        pcx_load("filo2.pcx", phil_pic[1]);
        pcx_load("filo1.pcx", phil_pic[0]);
        pcx_load("filo3.pcx", phil_pic[2]);
        pcx_load(BANNER_FILE, banner_pic);
        video_graphics();
        set_palette(table_pic);
    }
    clearscreen(0x07);
    draw_states();
    seed_random_with(static_cast<uint16_t>(seed));
    pc_timer_manual(true);
    kernel_run(1);
    for (int16_t i = 0; i < 5; i++) task_create(philosopher, static_cast<uint32_t>(int32_t{i}));
#if TOVRA_MAILBOX
    mbox_send(static_cast<uint32_t>(-1), 0);
#endif
    const uint8_t *screen = mk_fp(text ? 0xB800 : 0xA000, 0);
    const size_t bytes = text ? PAGE : FRAME;
    uint8_t dac[DAC_BYTES];
    for (long t = 1; t <= ticks; t++) {
        cpu_irq(0);
        cpu_cli(); // the screen as it stands between two ticks
        uint64_t h = fnv(screen, bytes);
        if (!text) {
            pc_dac_read(dac);
            h = fnv(dac, sizeof dac, h);
        }
        fprintf(out, "%ld %lu %016llx\n", t, static_cast<unsigned long>(msclock),
                static_cast<unsigned long long>(h));
        if (t % 500 == 0) fwrite(screen, 1, bytes, out);
        cpu_sti();
    }
    kernel_run(0);
    return fclose(out) == 0 ? 0 : 1;
}
