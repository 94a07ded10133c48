// tovra_ingenuo in a real window on Xvfb: once the trace has the observer's
// deadlock instant, an F4 capture's panel, read back glyph by glyph, names
// the same cycle at the same moment as the instant and as the trace's own
// calls; ESC still ends the run.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "deadlock_facts.h"
#include "decode.h"
#include "panel_read.h"
#include "tmux_session.h"
#include "x11_session.h"

namespace {

TEST(DeadlockWindow, AnF4CaptureNamesTheCycleOfTheTrace) {
    Xvfb x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start on " << x.display();
    std::string dir = make_temp_dir(), out = dir + "/out", trace = dir + "/trace.json";
    Child demo({PROG},
               {"DISPLAY=" + x.display(), "TOVRA_SCREEN=auto", "TOVRA_CAPTURE_DIR=" + dir,
                "TOVRA_SPEED=100", "TOVRA_TRACE=" + trace},
               dir, out);
    std::string id = find_window(x, demo.id(), PATIENCE_S);
    ASSERT_FALSE(id.empty()) << read_text(out);
    std::map<std::string, std::string> f;
    auto look = [&] {
        f = deadlock_facts(trace);
        return !f["instant_cycle"].empty();
    };
    ASSERT_TRUE(wait_until(look, 120)) << read_text(out);
    x.run("xdotool windowfocus --sync " + id + " key F4");
    Decoded with_panel;
    ASSERT_TRUE(wait_until([&] { return decode_png_file(dir + "/capture-0001.png", with_panel); },
                           PATIENCE_S))
        << read_text(out);
    Font font;
    std::string why;
    ASSERT_TRUE(font_load(FONT_PATH, font, why)) << why;
    std::vector<std::string> rows = panel_read(with_panel, font);
    std::string head, cycle;
    for (size_t r = 0; r + 1 < rows.size(); r++)
        if (trim(rows[r]).rfind("INTERBLOQUEO a los ", 0) == 0)
            head = trim(rows[r]), cycle = trim(rows[r + 1]);
    ASSERT_FALSE(head.empty()) << "no deadlock on the panel";
    EXPECT_EQ(cycle, "ciclo " + f["instant_cycle"]);
    EXPECT_EQ(std::to_string(ms_of(head.substr(std::string("INTERBLOQUEO a los ").size()))),
              f["instant_ms"]);
    EXPECT_EQ(f["cycle"], f["instant_cycle"]);
    EXPECT_EQ(f["philosophers_holding_one_fork"], "5");
    x.run("xdotool windowfocus --sync " + id + " key Escape");
    EXPECT_EQ(demo.wait(PATIENCE_S), 0) << read_text(out);
}

} // namespace
