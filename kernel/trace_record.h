// The trace port's record, and how an event's named fields lie in it.
//
// An event class is one line of a table: TRACE_CLASS(Name, flags, a, b, c, d),
// one column for each of the record's slots, each `()` or `(type, name)`.
// From that line come the struct TraceName with the named fields, its
// reading from a record (TraceName::of), its writing into one (into, or
// slot by slot for the hooks: slot_a()...) and a walk over its fields (each).
// Events that share a layout share a class, as Linux's DEFINE_EVENT does
// with its DECLARE_EVENT_CLASS. Included by trace.h; nothing else.
#pragma once

#include <cstdint>
#include <type_traits>

// 32 bytes, little-endian, as they lie at TRACE_SEG:0000h.
struct TraceRecord {
    uint8_t kind;
    uint8_t flags;
    uint16_t task; // the running task's key, or TRACE_NOBODY
    uint32_t msclock;
    uint64_t a;
    uint32_t b;
    uint32_t c;
    uint32_t d;
    uint32_t reserved;
};
static_assert(sizeof(TraceRecord) == 32, "the record's layout is shared with its readers");

// Inline even into the hooks' cold paths, which are optimised for size: as a
// call, the fields would go through memory, and the hot path would pay for
// the frame.
#define TRACE_INLINE inline __attribute__((always_inline))

namespace trace_field {

// A field goes into its slot zero-extended from its own width, so that a
// negative int32 in `a` reads back as the 32 bits it was.
template <class T, class Slot>
constexpr TRACE_INLINE Slot to_slot(T v) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "a field is an integer");
    static_assert(sizeof(T) <= sizeof(Slot), "a field fits its slot");
    return Slot(std::make_unsigned_t<T>(v));
}
template <class T, class Slot>
constexpr TRACE_INLINE T from_slot(Slot s) {
    return T(s);
}

// The rest of the table's checks, over a table's kinds and names.
template <class T, int N>
constexpr bool distinct(const T (&v)[N]) {
    for (int i = 0; i < N; ++i)
        for (int j = i + 1; j < N; ++j)
            if (v[i] == v[j]) return false;
    return true;
}
constexpr bool same_text(const char *x, const char *y) {
    while (*x && *x == *y) ++x, ++y;
    return *x == *y;
}
template <int N>
constexpr bool names_distinct(const char *const (&v)[N]) {
    for (int i = 0; i < N; ++i) {
        if (!v[i] || !*v[i]) return false;
        for (int j = i + 1; j < N; ++j)
            if (same_text(v[i], v[j])) return false;
    }
    return true;
}

} // namespace trace_field

// One column, `()` or `(type, name)`, into a member, a read or a write.
#define TRACE_UNPAREN_(...) __VA_ARGS__
#define TRACE_CALL_(m, ...) m(__VA_ARGS__)
#define TRACE_MEMBER_(col) TRACE_CALL_(TRACE_MEMBER_I_, TRACE_UNPAREN_ col)
#define TRACE_MEMBER_I_(...) __VA_OPT__(TRACE_MEMBER_II_(__VA_ARGS__))
#define TRACE_MEMBER_II_(T, n) T n{};
#define TRACE_GET_(slot, col) TRACE_CALL_(TRACE_GET_I_, slot, TRACE_UNPAREN_ col)
#define TRACE_GET_I_(slot, ...) __VA_OPT__(TRACE_GET_II_(slot, __VA_ARGS__))
#define TRACE_GET_II_(slot, T, n) e.n = trace_field::from_slot<T>(r.slot);
#define TRACE_SLOT_(S, col) TRACE_CALL_(TRACE_SLOT_I_, S, TRACE_UNPAREN_ col)
#define TRACE_SLOT_I_(S, ...) __VA_OPT__(TRACE_SLOT_II_(S, __VA_ARGS__))
#define TRACE_SLOT_II_(S, T, n) return trace_field::to_slot<T, S>(n);
#define TRACE_EACH_(col) TRACE_CALL_(TRACE_EACH_I_, TRACE_UNPAREN_ col)
#define TRACE_EACH_I_(...) __VA_OPT__(TRACE_EACH_II_(__VA_ARGS__))
#define TRACE_EACH_II_(T, n) f(#n, n);

// clang-format off
#define TRACE_CLASS(Name, cf, ca, cb, cc, cd)                                                      \
    struct Trace##Name {                                                                           \
        TRACE_MEMBER_(cf) TRACE_MEMBER_(ca) TRACE_MEMBER_(cb) TRACE_MEMBER_(cc) TRACE_MEMBER_(cd)  \
        static Trace##Name of([[maybe_unused]] const TraceRecord &r) {                             \
            Trace##Name e;                                                                         \
            TRACE_GET_(flags, cf) TRACE_GET_(a, ca) TRACE_GET_(b, cb) TRACE_GET_(c, cc)            \
            TRACE_GET_(d, cd)                                                                      \
            return e;                                                                              \
        }                                                                                          \
        /* each slot's contents, 0 where the class has no field */                                 \
        TRACE_INLINE uint8_t slot_flags() const { TRACE_SLOT_(uint8_t, cf) return 0; }             \
        TRACE_INLINE uint64_t slot_a() const { TRACE_SLOT_(uint64_t, ca) return 0; }               \
        TRACE_INLINE uint32_t slot_b() const { TRACE_SLOT_(uint32_t, cb) return 0; }               \
        TRACE_INLINE uint32_t slot_c() const { TRACE_SLOT_(uint32_t, cc) return 0; }               \
        TRACE_INLINE uint32_t slot_d() const { TRACE_SLOT_(uint32_t, cd) return 0; }               \
        void into(TraceRecord &r) const {                                                          \
            r.flags = slot_flags(), r.a = slot_a(), r.b = slot_b(), r.c = slot_c();                \
            r.d = slot_d();                                                                        \
        }                                                                                          \
        /* f(name, value) for each field, in the slots' order */                                   \
        template <class F> void each([[maybe_unused]] F &&f) const {                               \
            TRACE_EACH_(cf) TRACE_EACH_(ca) TRACE_EACH_(cb) TRACE_EACH_(cc) TRACE_EACH_(cd)        \
        }                                                                                          \
    };
// clang-format on

// A kind's number, name and class, from a table of K(KIND, number, "name", Class).
#define TRACE_KIND_ENUM(K, n, name, Class) TR_##K = n,
#define TRACE_KIND_NUMBER(K, n, name, Class) n,
#define TRACE_KIND_NAME(K, n, name, Class) name,
#define TRACE_KIND_CASE_NAME(K, n, name, Class)                                                    \
    case n:                                                                                        \
        return name;
#define TRACE_KIND_VISIT(K, n, name, Class)                                                        \
    case n:                                                                                        \
        f(Trace##Class::of(r));                                                                    \
        return true;
#define TRACE_KIND_CLASS(K, n, name, Class)                                                        \
    template <>                                                                                    \
    struct TraceClassOf<n> {                                                                       \
        using type = Trace##Class;                                                                 \
    };

// The class of each kind, for the typed emitters and readers.
template <uint8_t kind>
struct TraceClassOf;

// A record of kind `kind` read through its class's named fields.
template <uint8_t kind>
typename TraceClassOf<kind>::type trace_of(const TraceRecord &r) {
    return TraceClassOf<kind>::type::of(r);
}
