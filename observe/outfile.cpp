#include "outfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "messages.h"

namespace {

// Room kept allocated past the trace's end, for its closing on a full disk.
constexpr off_t RESERVE = 16 * 1024;
constexpr size_t SHOWN_HEAD = 60, SHOWN_TAIL = 20;

// ---- The lines, in one place.

std::string said_name(const OutTarget &t) {
    return std::string(t.setting) + "=" + outfile_shown(t.given);
}

// Why a name is refused; the words are the message table's.
const char *refused_because(Msg m) { return message(m).text; }

// ---- The files the program reads: every picture of its disk, the folder
// the machine moved to at power-on. Never freed: the files may first be
// opened at the very end of a run, after every static object is gone.
std::vector<std::pair<dev_t, ino_t>> &pictures() {
    static auto *kept = new std::vector<std::pair<dev_t, ino_t>>;
    static bool looked = false;
    std::vector<std::pair<dev_t, ino_t>> &found = *kept;
    if (looked) return found;
    looked = true;
    DIR *d = opendir(".");
    if (!d) return found;
    while (dirent *e = readdir(d)) {
        size_t n = strlen(e->d_name);
        struct stat st;
        if (n > 4 && strcasecmp(e->d_name + n - 4, ".pcx") == 0 && stat(e->d_name, &st) == 0 &&
            S_ISREG(st.st_mode))
            found.emplace_back(st.st_dev, st.st_ino);
    }
    closedir(d);
    return found;
}

bool is_picture(const struct stat &st) {
    for (auto &[dev, ino] : pictures())
        if (dev == st.st_dev && ino == st.st_ino) return true;
    return false;
}

bool is_dev_null(const struct stat &st) {
    struct stat null;
    return S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev;
}

// Why a file found there may not be written, or null when it may.
const char *why_not(const struct stat &st) {
    if (S_ISDIR(st.st_mode)) return refused_because(Msg::RECORD_IS_FOLDER);
    if (S_ISFIFO(st.st_mode)) return refused_because(Msg::RECORD_IS_FIFO);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return is_dev_null(st) ? nullptr : refused_because(Msg::RECORD_IS_DEVICE);
    if (!S_ISREG(st.st_mode)) return refused_because(Msg::RECORD_IS_OTHER);
    if (is_picture(st)) return refused_because(Msg::RECORD_IS_PICTURE);
    return nullptr;
}

std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string identity_of(const struct stat &st) {
    return "file:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

bool refuse(const OutTarget &t, const std::string &why) {
    fprintf(stderr, "%s\n", outfile_text_refused(t, why).c_str());
    return false;
}

bool write_all(int fd, const char *p, size_t n, int &err) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            err = w < 0 ? errno : ENOSPC;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

// ---- Checked with nothing opened.

bool outfile_check(const char *setting, const char *what, const std::string &given,
                   const std::string &path, OutTarget &out) {
    out = OutTarget{};
    out.given = given;
    out.path = path;
    out.setting = setting;
    out.what = what;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (const char *why = why_not(st)) return refuse(out, why);
        out.discard = !S_ISREG(st.st_mode); // /dev/null
        // Root may write anything: a file that no one may write is kept all the same.
        if (!out.discard && (access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0))
            return refuse(out, refused_because(Msg::RECORD_IS_READ_ONLY));
        out.identity = identity_of(st);
        return true;
    }
    if (errno != ENOENT) return refuse(out, outfile_reason(errno));
    if (lstat(path.c_str(), &st) == 0) return refuse(out, refused_because(Msg::RECORD_IS_DANGLING));
    std::string folder = folder_of(path);
    char *real = realpath(folder.c_str(), nullptr);
    if (!real) return refuse(out, outfile_reason(errno));
    out.identity = std::string("new:") + real + "/" + base_of(path);
    bool may = access(real, W_OK | X_OK) == 0;
    int err = errno;
    free(real);
    if (!may) return refuse(out, outfile_reason(err));
    return true;
}

// ---- The trace's stream: a write the disk refuses is remembered, and what
// follows it is dropped, so that the file ends where its last write ended.

struct OutStream::Sink {
    int fd = -1;
    off_t good = 0;     // bytes on the disk
    off_t boundary = 0; // just after the last line break among them
    bool reserve = true;
    int err = 0;
    bool cut = false;
};

namespace {

ssize_t sink_write(void *cookie, const char *buf, size_t n) {
    auto &s = *static_cast<OutStream::Sink *>(cookie);
    if (s.err) return ssize_t(n);
    // The room for the closing is taken before the data: it is the data that
    // fails on a full disk, never the closing.
    if (s.reserve && fallocate(s.fd, FALLOC_FL_KEEP_SIZE, s.good + off_t(n), RESERVE) != 0) {
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            s.err = errno;
            return ssize_t(n);
        }
        s.reserve = false; // not this file system's: written without it
    }
    size_t done = 0;
    while (done < n) {
        ssize_t w = write(s.fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            s.err = w < 0 ? errno : ENOSPC;
            break;
        }
        if (const void *nl = memrchr(buf + done, '\n', size_t(w)))
            s.boundary = s.good + off_t(static_cast<const char *>(nl) - (buf + done)) + 1;
        s.good += off_t(w);
        done += size_t(w);
    }
    return ssize_t(n);
}

int sink_close(void *cookie) {
    auto &s = *static_cast<OutStream::Sink *>(cookie);
    if (s.reserve) fallocate(s.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, s.good, RESERVE);
    int rc = ::close(s.fd);
    s.fd = -1;
    return rc;
}

} // namespace

FILE *OutStream::open(const OutTarget &t, std::string &error) {
    // Without waiting: a pipe with no reader fails at once instead of holding the run.
    int fd = ::open(t.path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno == ENXIO ? outfile_text_refused(t, refused_because(Msg::RECORD_IS_FIFO))
                               : outfile_text_not_written(t, errno);
        return nullptr;
    }
    struct stat st;
    const char *why = fstat(fd, &st) != 0 ? refused_because(Msg::RECORD_IS_OTHER) : why_not(st);
    if (why || (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)) {
        int err = errno;
        ::close(fd);
        error = why ? outfile_text_refused(t, why) : outfile_text_not_written(t, err);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    sink_ = new Sink;
    sink_->fd = fd;
    sink_->reserve = S_ISREG(st.st_mode);
    cookie_io_functions_t io = {nullptr, sink_write, nullptr, sink_close};
    FILE *f = fopencookie(sink_, "w", io);
    if (!f) {
        ::close(fd);
        error = outfile_text_not_written(t, errno);
    }
    return f;
}

bool OutStream::failed() const { return sink_ && sink_->err && !sink_->cut; }

int OutStream::err() const { return sink_ ? sink_->err : 0; }

void OutStream::cut(const std::string &closing) {
    if (!failed()) return;
    Sink &s = *sink_;
    s.cut = true;
    // Cut first: that frees the room kept ahead, which the closing then takes.
    if (s.fd < 0 || ftruncate(s.fd, s.boundary) != 0) return;
    s.good = s.boundary;
    if (pwrite(s.fd, closing.data(), closing.size(), s.boundary) == ssize_t(closing.size()))
        s.good += off_t(closing.size());
    else if (ftruncate(s.fd, s.boundary) != 0)
        s.reserve = false; // nothing more can be done: it ends where it was cut
}

// ---- The report.

bool outfile_replace(const OutTarget &t, const std::string &content, std::string &error) {
    if (t.discard) return true;
    int err = 0;
    char *real = realpath(t.path.c_str(), nullptr);
    std::string target = real ? real : t.path;
    free(real);
    struct stat st;
    bool existed = stat(target.c_str(), &st) == 0;
    if (existed) {
        if (const char *why = why_not(st)) {
            error = outfile_text_refused(t, why);
            return false;
        }
    }
    std::string fresh =
        folder_of(target) + "/." + base_of(target) + ".tovra-" + std::to_string(getpid());
    int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        if (existed) [[maybe_unused]]
            int rc = fchmod(fd, st.st_mode & 07777);
        bool ok = write_all(fd, content.data(), content.size(), err);
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        if (ok && rename(fresh.c_str(), target.c_str()) != 0) {
            ok = false;
            err = errno;
        }
        if (!ok) {
            unlink(fresh.c_str());
            error = outfile_text_not_written(t, err);
        }
        return ok;
    }
    // A folder where no new file may be made: the old file is written over.
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = outfile_text_not_written(t, errno);
        return false;
    }
    const char *why = fstat(fd, &st) != 0 ? refused_because(Msg::RECORD_IS_OTHER) : why_not(st);
    bool ok = !why && ftruncate(fd, 0) == 0 && write_all(fd, content.data(), content.size(), err);
    if (!ok && !err) err = errno;
    ::close(fd);
    if (!ok) error = why ? outfile_text_refused(t, why) : outfile_text_not_written(t, err);
    return ok;
}

// ---- The lines.

std::string outfile_shown(const std::string &path) {
    std::string out;
    for (unsigned char c : path) {
        if (c == '\n')
            out += "\\n";
        else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += char(c);
    }
    if (out.size() <= SHOWN_HEAD + SHOWN_TAIL + 3) return out;
    // Cut between characters, never inside one.
    size_t head = SHOWN_HEAD, tail = out.size() - SHOWN_TAIL;
    while (head > 0 && (uint8_t(out[head]) & 0xC0) == 0x80) head--;
    while (tail < out.size() && (uint8_t(out[tail]) & 0xC0) == 0x80) tail++;
    return out.substr(0, head) + "…" + out.substr(tail);
}

std::string outfile_reason(int err) {
    switch (err) {
    case ENOENT:
        return message(Msg::FILE_NO_FOLDER).text;
    case ENOTDIR:
        return message(Msg::FILE_NOT_A_FOLDER).text;
    case EACCES:
    case EPERM:
        return message(Msg::FILE_NO_PERMISSION).text;
    case EROFS:
        return message(Msg::FILE_READ_ONLY_DISK).text;
    case ENAMETOOLONG:
        return message(Msg::FILE_NAME_TOO_LONG).text;
    case ELOOP:
        return message(Msg::FILE_LINK_LOOP).text;
    case ENOSPC:
        return message(Msg::FILE_DISK_FULL).text;
    case EDQUOT:
        return message(Msg::FILE_QUOTA).text;
    case EFBIG:
        return message(Msg::FILE_TOO_LARGE).text;
    case EIO:
        return message(Msg::FILE_IO_ERROR).text;
    default:
        return strerror(err);
    }
}

std::string outfile_text_refused(const OutTarget &t, const std::string &why) {
    return msg(Msg::RECORD_REFUSED, said_name(t), why, t.what);
}

std::string outfile_text_cut(const OutTarget &t, int err) {
    return msg(Msg::RECORD_CUT, t.what, said_name(t), outfile_reason(err));
}

std::string outfile_text_not_written(const OutTarget &t, int err) {
    return msg(Msg::RECORD_NOT_WRITTEN, t.what, said_name(t), outfile_reason(err));
}
