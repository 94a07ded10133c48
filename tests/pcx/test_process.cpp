// The loader's failures and fatal, seen from outside a real process.
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

#include "pcx_bytes.h"
#include "shell_quote.h"
#include "temp_dir.h"

namespace {

struct Outcome {
    std::string out;
    // Holds the exit code, or -1 when the shell did not end by exiting, a value that no case
    // expects.
    int status;
    std::string err;
};

std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs the probe through the shell and collects its two streams from files. Each call overwrites
// the same two files, so they are read back before it returns. `args` goes in unquoted, which lets
// one string carry several arguments.
Outcome run_probe(const std::string &args) {
    std::string out = temp_dir() + "/out", err = temp_dir() + "/err";
    // The huge allocation comes back null under the sanitisers too.
    std::string cmd = "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=512 " +
                      shell_quote(PCX_PROBE) + " " + args + " >" + shell_quote(out) + " 2>" +
                      shell_quote(err);
    int rc = std::system(cmd.c_str());
    // system() gives a wait status, not the exit code: on Linux a probe that ends with 3 comes
    // back as 0x300, and WEXITSTATUS takes the 3 out.
    return {slurp(out), WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(err)};
}

std::string write_file(const std::string &name, const Bytes &b) {
    std::string path = temp_dir() + "/" + name;
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before a probe opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    return path;
}

// Changes one byte of a valid 2 x 2 header so that a single check fails: offset 1 is the version,
// 2 the encoding, 3 the bits per pixel.
PcxHeader with_byte(int at, uint8_t value) {
    PcxHeader h = good_header(1, 1);
    reinterpret_cast<uint8_t *>(&h)[at] = value;
    return h;
}

TEST(LoaderProcess, HeaderErrorsEndWithTheirMessageAndCode) {
    Bytes short_header = pcx_file(good_header(1, 1), {});
    short_header.resize(100);
    PcxHeader wrong_all{}; // not 10, whatever the other bytes hold
    wrong_all.manufacturer = 0x0B;
    struct {
        const char *name;
        Bytes file; // empty: the file does not exist
        std::string message;
        int code;
        // Pasted straight after the path, so a value needs its leading space to become an argument
        // of its own; empty sets no limit.
        const char *limit_mib = "";
    } const cases[] = {
        {"missing.pcx", {}, "\nError: No se puede abrir el archivo.", 1},
        {"short.pcx", short_header, "\nError: No se puede abrir el archivo.", 1},
        {"maker.pcx", pcx_file(wrong_all, {1, 2, 3, 4}), "\nError: No es un PCX valido.", 2},
        {"version.pcx", pcx_file(with_byte(1, 3), {}), "\nError: El PCX no es PCX version 5.", 3},
        {"encoding.pcx", pcx_file(with_byte(2, 0), {}),
         "\nError: La codificacion usada en el PCX no es RLE.", 4},
        {"bits.pcx", pcx_file(with_byte(3, 4), {}),
         "\nError: La imagen no es de 8 bits (256 colores).", 5},
        {"huge.pcx", pcx_file(good_header(65532, 65532), {}),
         "\nError: La memoria tiene problemas.", 7, " 512"},
    };
    // In the huge case 65532 means 65533 pixels a side, made even as 65534. Its square,
    // 4294705156, still fits in 32 bits, so the size does not wrap to a small one and the
    // allocation itself has to fail.
    for (const auto &c : cases) {
        std::string path = temp_dir() + "/" + c.name;
        if (!c.file.empty()) write_file(c.name, c.file);
        // A 4 GiB pixel block is refused by a limit on the probe's address space.
        Outcome o = run_probe("load " + path + c.limit_mib);
        EXPECT_EQ(o.out, c.message) << c.name;
        EXPECT_EQ(o.status, c.code) << c.name;
        EXPECT_THAT(o.err, ::testing::EndsWith("open 0\n")) << c.name << ": every stream is closed";
    }
}

TEST(LoaderProcess, GoodFileLoadsAndReturns) {
    // The pair C4h 01h is a run of four, exactly the 2 x 2 block.
    std::string path = write_file("good.pcx", pcx_file(good_header(1, 1), {0xC4, 1}, Bytes(768)));
    Outcome o = run_probe("load " + path);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 0);
    EXPECT_THAT(o.err, ::testing::EndsWith("open 0\n"));
}

// Were fatal to return for code 0, the probe would go on to load a file named "0" and end with 1,
// so status 0 also shows that fatal ends the process itself.
TEST(FatalProcess, MessagesAndExitStatus) {
    struct {
        const char *code;
        std::string message;
        int status;
    } const cases[] = {
        {"0", "", 0},
        {"3", "\nError: El PCX no es PCX version 5.", 3},
        {"6", "\nError: No se puede reservar memoria.", 6},
        {"8", "\nError: PCX demasiado grande!.", 8},
        {"9", "\nError: Error desconocido (9).", 9},
        {"-1", "\nError: Error desconocido (-1).", 255}, // the host keeps the low 8 bits
    };
    for (const auto &c : cases) {
        Outcome o = run_probe(std::string("fatal ") + c.code);
        EXPECT_EQ(o.out, c.message) << c.code;
        EXPECT_EQ(o.status, c.status) << c.code;
    }
}

} // namespace
