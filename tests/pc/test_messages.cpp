// Every message of the virtual PC, listed from its one table and held to the
// one form: a line on standard error begins "TOVRA: ", each says its words
// with their accents and its decimals with a comma, and ends with a full stop
// unless a path ends it.
#include "messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>

namespace {

// Words that the virtual PC's Spanish once wrote without their accents.
const char *const UNACCENTED[] = {"valido",   "grafica", "nucleo",    "ensenanza",
                                  "filosofo", "numero",  "ejecucion", "descripcion",
                                  "senal",    "pagina",  "amplie",    "esta incompleta"};

size_t placeholders(const std::string &s) {
    size_t n = 0;
    for (size_t at = 0; (at = s.find("%s", at)) != std::string::npos; at += 2) n++;
    return n;
}

TEST(Messages, EveryOneInTheOneForm) {
    ASSERT_GT(MESSAGE_COUNT, 0u);
    std::set<std::string> texts;
    for (size_t i = 0; i < MESSAGE_COUNT; i++) {
        const MsgText &m = MESSAGES[i];
        std::string t = m.text;
        SCOPED_TRACE(t);
        // Listed, so that the whole voice reads in one place.
        printf("%s  %s\n",
               m.kind == MsgKind::LINE   ? "LINE"
               : m.kind == MsgKind::NOTE ? "NOTE"
                                         : "PART",
               t.c_str());
        EXPECT_EQ(size_t(m.id), i) << "the table is out of the order of Msg";
        EXPECT_EQ(&message(m.id), &m);
        EXPECT_TRUE(texts.insert(t).second) << "said twice";
        EXPECT_EQ(t.find('\n'), std::string::npos);
        bool prefixed = t.rfind("TOVRA: ", 0) == 0;
        EXPECT_EQ(prefixed, m.kind == MsgKind::LINE) << "only a line on standard error is prefixed";
        bool ends_with_value = t.size() >= 2 && t.compare(t.size() - 2, 2, "%s") == 0;
        if (m.kind == MsgKind::PART) {
            EXPECT_NE(t.back(), '.');
        } else if (!ends_with_value) {
            EXPECT_EQ(t.back(), '.');
        }
        static const std::regex decimal_point("[0-9]\\.[0-9]");
        EXPECT_FALSE(std::regex_search(t, decimal_point)) << "a decimal point";
        for (const char *w : UNACCENTED) {
            std::regex word(std::string("\\b") + w + "\\b", std::regex::icase);
            EXPECT_FALSE(std::regex_search(t, word)) << "unaccented: " << w;
        }
    }
}

// Each placeholder is filled in order; a missing value leaves it empty and a
// buffer too small cuts the text, always terminated.
TEST(Messages, FillsEachPlaceholderInOrder) {
    EXPECT_EQ(
        msg(Msg::RECORD_REFUSED, "TOVRA_TRACE=/a b/run.json", "es una carpeta", "el registro"),
        "TOVRA: TOVRA_TRACE=/a b/run.json no se escribe (es una carpeta); la ejecución sigue "
        "sin el registro.");
    EXPECT_EQ(msg(Msg::INTERRUPTED), "TOVRA: interrumpido ().");
    EXPECT_EQ(placeholders(message(Msg::RECORD_REFUSED).text), 3u);
    char small[12];
    const char *args[] = {"SIGTERM"};
    EXPECT_EQ(msg_format(small, sizeof small, Msg::INTERRUPTED, args, 1), 11u);
    EXPECT_STREQ(small, "TOVRA: inte");
    EXPECT_EQ(msg_decimal(0.015625, 6), "0,015625");
    EXPECT_EQ(msg_decimal(21.75, 1), "21,8");
}

} // namespace
