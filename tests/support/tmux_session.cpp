/*
 * Runs a shell command in a private tmux server and reads back what it puts on the screen, so that
 * a test can type, resize, paste and then look. Each action becomes a tmux command line run
 * through shell_output, and captured text with colours is turned into cells by parse_capture. A
 * wrapper script written by start leaves the terminal settings and the exit status in the
 * session's folder, where exit_status and the stty readers pick them up. Those readers have their
 * full answer only once ended has returned true.
 */
#include "tmux_session.h"

#include "shell_quote.h"
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

// Only standard output comes back. The command's exit status is dropped, and a failed popen gives
// the same empty string as a silent command.
std::string shell_output(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Reads to the end of the stream without asking for a size, since files under /proc report none. A
// file that cannot be opened gives "".
std::string file_text(const std::string &path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool eventually(const std::function<bool()> &cond, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last look, for a condition that came true during the final sleep; it also means that
    // zero seconds still checks once.
    return cond();
}

namespace {
// The colours and weight in force at a point of the capture; they carry over from cell to cell and
// across line ends until a sequence changes them.
struct Sgr {
    int fg = -1, bg = -1;
    bool bold = false;
    std::string fg_rgb, bg_rgb;
};

// Takes the arguments of 38 or 48 and leaves i on the last one used, as the caller's loop steps
// past it. With 38;5;208 the foreground becomes 208 and i goes from 0 to 2; with 48;2;1;2;3 the
// background text is "1;2;3" and i ends at 4. A list cut short changes nothing.
void apply_colour(const std::vector<int> &p, size_t &i, Sgr &st) {
    int v = p[i];
    if (i + 2 < p.size() && p[i + 1] == 5) {
        (v == 38 ? st.fg : st.bg) = p[i + 2];
        i += 2;
    } else if (i + 4 < p.size() && p[i + 1] == 2) {
        (v == 38 ? st.fg_rgb : st.bg_rgb) = std::to_string(p[i + 2]) + ";" +
                                            std::to_string(p[i + 3]) + ";" +
                                            std::to_string(p[i + 4]);
        i += 4;
    }
}

void apply_sgr(const std::vector<int> &p, Sgr &st) {
    for (size_t i = 0; i < p.size(); i++) {
        int v = p[i];
        if (v == 0)
            st = Sgr{};
        else if (v == 1)
            st.bold = true;
        else if (v == 22)
            st.bold = false;
        else if (v >= 30 && v <= 37)
            st.fg = v - 30;
        else if (v >= 90 && v <= 97)
            st.fg = v - 90 + 8;
        else if (v == 39)
            st.fg = -1;
        else if (v >= 40 && v <= 47)
            st.bg = v - 40;
        else if (v >= 100 && v <= 107)
            st.bg = v - 100 + 8;
        else if (v == 49)
            st.bg = -1;
        else if (v == 38 || v == 48)
            apply_colour(p, i, st);
    }
}

// An empty field counts as 0, so "1;;31" gives 1, 0, 31, and an empty string gives a single 0,
// which is a full reset.
std::vector<int> sgr_params(const std::string &s) {
    std::vector<int> p;
    std::stringstream ss(s);
    std::string num;
    while (std::getline(ss, num, ';')) p.push_back(num.empty() ? 0 : std::stoi(num));
    if (p.empty()) p.push_back(0);
    return p;
}
} // namespace

Screen parse_capture(const std::string &text) {
    Screen rows(1);
    Sgr st;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        if (c == '\n') {
            rows.emplace_back();
            i++;
        } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = text.find_first_of("ABCDHJKmfhl", i + 2);
            // A sequence without its final letter is the end of what can be read; the rows so far
            // are returned.
            if (end == std::string::npos) break;
            if (text[end] == 'm') apply_sgr(sgr_params(text.substr(i + 2, end - i - 2)), st);
            i = end + 1;
        } else {
            // The lead byte tells the length and the mask keeps its payload bits. For E2 94 80 the
            // length is 3 and the mask 0x0F, so g goes 0x2, 0x94, 0x2500.
            int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t g = len == 1 ? c : c & (0xFF >> (len + 1));
            for (int k = 1; k < len && i + k < text.size(); k++)
                g = (g << 6) | (text[i + k] & 0x3F);
            // Bold text in one of the first eight colours is reported as the bright one: bold with
            // 1 gives 9. The state keeps 1, so ending bold brings the plain colour back.
            int fg = (st.bold && st.fg >= 0 && st.fg < 8) ? st.fg + 8 : st.fg;
            rows.back().push_back({g, fg, st.bg, st.fg_rgb, st.bg_rgb});
            i += size_t(len);
        }
    }
    return rows;
}

// Red and blue swap their bits while the intensity bit stays: 1 becomes 4, and 9 becomes 12.
int ansi_of_pc(int c) {
    static const int MAP[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return MAP[c & 7] + (c & 8);
}

static void put_utf8(std::string &out, char32_t g) {
    if (g < 0x80) {
        out += char(g);
    } else if (g < 0x800) {
        out += char(0xC0 | (g >> 6)), out += char(0x80 | (g & 0x3F));
    } else {
        out += char(0xE0 | (g >> 12)), out += char(0x80 | ((g >> 6) & 0x3F)),
            out += char(0x80 | (g & 0x3F));
    }
}

std::string cells_text(const Screen &s, int row, int col, int n) {
    std::string out;
    // A row off the screen gives "", and a short row gives only the cells it has.
    if (row < 0 || size_t(row) >= s.size()) return out;
    for (int c = col; c < col + n && size_t(c) < s[row].size(); c++) put_utf8(out, s[row][c].glyph);
    return out;
}

// A server of its own for each session, its socket in the session's own
// folder: a server named by the process id alone could be one that a killed
// run left behind, under an id the system has given out again.
TmuxSession::TmuxSession() {
    char tmpl[] = "/tmp/tovra_tmux_XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
    // No user configuration is read, and the trailing space lets each method append its tmux
    // subcommand directly.
    tmux_ = "tmux -u -S " + dir_ + "/tmux.sock -f /dev/null ";
}

TmuxSession::~TmuxSession() {
    // The server goes before the folder that holds its socket. Without a folder there is nothing
    // to remove.
    shell_output(tmux_ + "kill-server 2>/dev/null");
    if (!dir_.empty()) shell_output("rm -rf " + dir_);
}

void TmuxSession::start(const std::string &command, int cols, int rows) {
    // The order matters: the exit status is taken right after the command, before another one
    // replaces it, and FIN is printed only when both files are written. The sleep keeps the pane
    // open, so the last screen can still be captured. The stream is a temporary, closed at the end
    // of this statement, before tmux runs the script.
    std::ofstream(dir_ + "/wrap.sh") << "stty -a > " << dir_ << "/before\n"
                                     << command << "\n"
                                     << "echo $? > " << dir_ << "/rc\n"
                                     << "stty -a > " << dir_ << "/after\n"
                                     << "echo FIN\n"
                                     << "exec sleep 600\n";
    std::string cmd = "env TERM=tmux-256color LANG=C.UTF-8 sh " + dir_ + "/wrap.sh";
    shell_output(tmux_ + "new-session -d -x " + std::to_string(cols) + " -y " +
                 std::to_string(rows) + " -s demo " + shell_quote(cmd));
}

std::string TmuxSession::capture() { return shell_output(tmux_ + "capture-pane -p -e -N -t demo"); }
std::string TmuxSession::plain() { return shell_output(tmux_ + "capture-pane -p -t demo"); }
std::string TmuxSession::joined() { return shell_output(tmux_ + "capture-pane -p -J -t demo"); }

std::string TmuxSession::pane(const char *fmt) {
    std::string s = shell_output(tmux_ + "display -p -t demo '" + fmt + "'");
    return s.substr(0, s.find('\n'));
}

// The text reaches the shell unquoted, so it may name several keys, and a caller quotes what the
// shell must not touch.
void TmuxSession::keys(const std::string &k) { shell_output(tmux_ + "send-keys -t demo " + k); }

void TmuxSession::resize(int cols, int rows) {
    shell_output(tmux_ + "resize-window -t demo -x " + std::to_string(cols) + " -y " +
                 std::to_string(rows));
}

void TmuxSession::resizes(const std::vector<std::pair<int, int>> &sizes) {
    // The escaped semicolon passes through the shell and separates the commands inside tmux.
    std::string chain;
    for (auto [cols, rows] : sizes)
        chain += (chain.empty() ? "" : " \\; ") + std::string("resize-window -t demo -x ") +
                 std::to_string(cols) + " -y " + std::to_string(rows);
    shell_output(tmux_ + chain);
}

void TmuxSession::paste(const std::string &file) {
    shell_output(tmux_ + "load-buffer -b burst " + shell_quote(file) + " && " + tmux_ +
                 "paste-buffer -d -b burst -t demo");
}

// A program of another processor, run by the kernel through qemu-user
// (binfmt_misc), shows the emulator as its exe: its own path is the word of
// its command line after the emulator's.
std::string emulated_path(const std::string &pid, const std::string &exe) {
    if (exe.find("qemu") == std::string::npos) return "";
    std::string cmd = file_text("/proc/" + pid + "/cmdline");
    size_t first = cmd.find('\0');
    if (first == std::string::npos) return "";
    char real[PATH_MAX];
    // The command line's words end in NUL, so the C string starting after the first NUL is exactly
    // the second word.
    return realpath(cmd.c_str() + first + 1, real) ? real : "";
}

std::string descendant_running(const std::string &pid, const std::string &exe) {
    char want[PATH_MAX], got[PATH_MAX];
    // The links under /proc hold resolved paths, so the wanted one is resolved too before
    // comparing.
    if (!realpath(exe.c_str(), want)) return "";
    std::vector<std::string> todo{pid};
    while (!todo.empty()) {
        std::string p = todo.back();
        todo.pop_back();
        // A process that has gone meanwhile fails here and lists no children, so the search just
        // moves on. readlink adds no terminator, hence the length.
        ssize_t n = readlink(("/proc/" + p + "/exe").c_str(), got, sizeof got - 1);
        if (n > 0 && std::string(got, size_t(n)) == want) return p;
        if (n > 0 && emulated_path(p, std::string(got, size_t(n))) == want) return p;
        std::stringstream kids(file_text("/proc/" + p + "/task/" + p + "/children"));
        for (std::string k; kids >> k;) todo.push_back(k);
    }
    return "";
}

std::string TmuxSession::program_pid(const std::string &exe) {
    std::string shell = pane("#{pane_pid}");
    return shell.empty() ? "" : descendant_running(shell, exe);
}

bool TmuxSession::ended(int seconds) {
    // FIN is the wrapper's last word, so the command itself must not show it earlier.
    return eventually([&] { return shows("FIN"); }, seconds);
}

int TmuxSession::exit_status() { return std::atoi(file_text(dir_ + "/rc").c_str()); }
std::string TmuxSession::stty_before() { return file_text(dir_ + "/before"); }
std::string TmuxSession::stty_after() { return file_text(dir_ + "/after"); }
