/* What every api/ header shares: the compile-time check that works in C11 and C++20, and the
 * storage class of the constant tables (one definition in C++, a private copy per C file).
 *
 * The api/ headers hold what crosses the management boundary: records, status codes and the
 * command table. They depend on nothing but <stdint.h> and <stddef.h> (and <type_traits> in
 * C++), so the agent, the daemon, the CLI and C callers can all include them. Numbers are in
 * host byte order; constants are macros so that C can size arrays and fold them. */
#ifndef L2G_API_H
#define L2G_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <type_traits>
#define L2G_STATIC_ASSERT(cond, what) static_assert(cond, what)
/* Records that cross the boundary are copied with memcpy and laid out like C structs. */
#define L2G_RECORD_CHECK(rec)                                                   \
    static_assert(std::is_trivially_copyable_v<rec>, #rec " trivially copyable"); \
    static_assert(std::is_standard_layout_v<rec>, #rec " standard layout")
#define L2G_TABLE inline constexpr
#else
#define L2G_STATIC_ASSERT(cond, what) _Static_assert(cond, what)
#define L2G_RECORD_CHECK(rec) L2G_STATIC_ASSERT(sizeof(rec) > 0, #rec)
#define L2G_TABLE static const
#endif

#endif /* L2G_API_H */
