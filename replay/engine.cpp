// The screen is rebuilt by the live run's display code from the recorded
// states: a philosopher's record redraws the states as the program does after
// each change; the banner is drawn where the main loop drew it. The video
// memory so written is part of each checkpoint: the banner leaves cells and
// columns behind it that only its whole history explains.
#include "engine.h"

#include <algorithm>
#include <cstring>

#include "console.h"
#include "display.h"
#include "pc.h"
#include "pcx.h"
#include "settings.h"
#include "text.h"

namespace {
constexpr int TEXT_BYTES = 80 * 25 * 2, FRAME = 320 * 200;
} // namespace

// The states are drawn once for the instant shown, not at each change: the
// labels and the scene (all that flip() copies) depend on the states alone,
// and the banner and the captions lie where they never draw.
void Replay::Display::phil_changed(const Model &m, int i, int16_t, const Stamp &) {
    state[i] = m.phil(i).state;
    stale = true;
}

void Replay::Display::settle() {
    if (!stale) return;
    stale = false;
    draw_states();
}

void Replay::Display::shown(const Model &, const TraceRecord &r) {
    if (r.kind != TR_DRAWN) return;
    TraceDrawn d = trace_of<TR_DRAWN>(r);
    int16_t pos = int16_t(d.where);
    if (d.what == TRACE_DRAWN_CAPTION) {
        if (text && pos >= 0 && pos < PHILS) draw_caption(pos);
        return;
    }
    if (d.what != TRACE_DRAWN_BANNER) return;
    if (text)
        text_banner_of(banner.data(), int(banner.size()), pos);
    else
        blit_direct(pos, BANNER_Y, banner_pic);
}

void Replay::save(Checkpoint &c) const {
    c.model = m;
    c.watch = w;
    memcpy(c.states, state, sizeof c.states);
    c.video.assign(mk_fp(0xB800, 0), mk_fp(0xB800, 0) + TEXT_BYTES);
    if (!d.text) {
        c.video.insert(c.video.end(), mk_fp(0xA000, 0), mk_fp(0xA000, 0) + FRAME);
        c.video.insert(c.video.end(), backbuff, backbuff + FRAME);
    }
}

void Replay::restore(const Checkpoint &c) {
    m = c.model;
    w = c.watch;
    memcpy(state, c.states, sizeof c.states);
    d.stale = false;
    memcpy(mk_fp(0xB800, 0), c.video.data(), TEXT_BYTES);
    if (!d.text) {
        memcpy(mk_fp(0xA000, 0), c.video.data() + TEXT_BYTES, FRAME);
        memcpy(backbuff, c.video.data() + TEXT_BYTES + FRAME, FRAME);
    }
}

void replay_screen(const RecordedRun &run, const std::string &dir) {
    if (run.text) {
        char name[] = "tovra_repeticion", text[] = "-t";
        char *args[] = {name, text, nullptr};
        read_option(2, args);
        return;
    }
    textmode = 0;
    std::string at = dir.empty() ? "" : dir + "/";
    pcx_load((at + run.pictures[0]).c_str(), table_pic);
    for (int i = 0; i < PHILS; i++)
        pcx_load((at + run.pictures[size_t(1 + i)]).c_str(), phil_pic[i]);
    pcx_load((at + run.pictures[6]).c_str(), banner_pic);
    video_graphics();
    set_palette(table_pic);
}

// As the program starts: the page cleared, every philosopher thinking.
void Replay::start_screen() {
    for (int i = 0; i < PHILS; i++) state[i] = THINKING;
    clearscreen(0x07);
    draw_states();
}

void Replay::apply(size_t i) { m.apply(events[i]); }

std::string Replay::load(const RecordedRun &run) {
    events = run.events;
    marks = run.captures;
    d.text = run.text;
    banner_texts.clear();
    for (const BannerPiece &p : run.banner) banner_texts.push_back(p.text);
    d.banner.clear();
    for (size_t i = 0; i < run.banner.size(); i++)
        d.banner.push_back({banner_texts[i].c_str(), run.banner[i].attr});
    m = Model{};
    m.listen(&w);
    m.listen(&d);
    w = LiveWatch{};
    start_screen();
    checkpoints.clear();
    ticks.clear();
    for (size_t i = 0; i < events.size(); i++) {
        if (i % REPLAY_INTERVAL == 0) {
            d.settle();
            checkpoints.emplace_back();
            save(checkpoints.back());
        }
        const TraceRecord &r = events[i].r;
        if (r.kind == TR_TICK) ticks.push_back(i);
        // Where nothing was lost, a wake names a task that was blocked.
        uint32_t woken = r.kind == TR_WAKE ? trace_of<TR_WAKE>(r).woken : TRACE_NOBODY;
        if (woken != TRACE_NOBODY && m.lost == 0 && !events[i].dropped) {
            const TaskView *t = m.task(woken);
            if (!t || t->state != TaskState::BLOCKED)
                return printed("los registros se contradicen: el n.º %zu despierta a la tarea %u, "
                               "que no estaba bloqueada",
                               i + 1, unsigned(woken));
        }
        apply(i);
    }
    end_ms = m.now().ms;
    at = events.size();
    seek(0);
    return "";
}

void Replay::seek(size_t pos) {
    pos = std::min(pos, events.size());
    if (pos < at || pos - at >= REPLAY_INTERVAL) {
        // A run of whole intervals has no checkpoint at its end: the last
        // one is an interval before it.
        size_t k = std::min(pos / REPLAY_INTERVAL, checkpoints.size() - 1);
        restore(checkpoints[k]);
        at = k * REPLAY_INTERVAL;
    }
    for (; at < pos; at++) apply(at);
    d.settle();
}

size_t Replay::next_tick(size_t pos) const {
    auto it = std::upper_bound(ticks.begin(), ticks.end(), pos);
    return it == ticks.end() ? events.size() : *it;
}

size_t Replay::prev_tick(size_t pos) const {
    auto it = std::lower_bound(ticks.begin(), ticks.end(), pos);
    return it == ticks.begin() ? 0 : *(it - 1);
}

size_t Replay::at_ms(uint32_t ms) const {
    // The first tick that takes the clock beyond ms: before it, the clock reads ms.
    auto it = std::upper_bound(ticks.begin(), ticks.end(), ms,
                               [&](uint32_t v, size_t i) { return v < events[i].r.msclock; });
    return it == ticks.end() ? events.size() : *it;
}
