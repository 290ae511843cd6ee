// Reporting of received-TLV errors and traces. Every report ends with the reporting source's
// base name and line, "(proto_lldp_tlv.cpp,1234)"; the macros below supply both, so a report can
// never name the wrong place. Lines go to the debug log at level 5, or to the console while the
// TLV dump switch is on (lldp_tlv_dump_set).
#pragma once

#include <cstdint>

#include "proto/lldp/lldp_tlv.h"

// The part of a path after its last '/', the whole path when it has none.
constexpr const char* lldp_file_base(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            base = p + 1;
    return base;
}
#define LLDP_FILE_BASE (lldp_file_base(__FILE__))

// The user-facing name of the context's port, as error reports print it.
struct TlvPortName {
    char text[33];
};
TlvPortName tlv_port_name(const lldp_tlv_ctx_t* ctx);

// One report or trace line, routed by the dump switch; func and line tag the debug record.
void tlv_line(const char* func, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// The wrapped report of lldp_tlv_error, with the reporting function for the debug record.
int32_t tlv_error_at(int32_t code, const lldp_tlv_ctx_t* ctx, const char* func, const char* file, int line,
                     const char* fmt, ...) __attribute__((format(printf, 6, 7)));

// The separator line, printed only while the dump switch is 1.
void tlv_separator();

// Wrapped report: "  Error: <text> received on <port> (<file>,<line>)"; evaluates to code.
#define TLV_ERROR(code, ctx, ...) tlv_error_at((code), (ctx), __func__, LLDP_FILE_BASE, __LINE__, __VA_ARGS__)

// One line routed like tlv_line, formatted once (a trace line is written for every TLV walked,
// so it should cost no second formatting pass).
#define TLV_LINE(func, fmt, ...)                                          \
    (lldp_tlv_dump.load(std::memory_order_relaxed) != 0 ? printk(fmt, __VA_ARGS__) \
                              : LLDP_DBG(5, -1, (func), __LINE__, fmt, __VA_ARGS__))

// Direct report: the format is a whole line ending in "received on %s (%s,%d)\n"; evaluates to
// code.
#define TLV_DIRECT(code, ctx, fmt) (TLV_LINE(__func__, fmt, tlv_port_name(ctx).text, LLDP_FILE_BASE, __LINE__), int32_t(code))

// Trace line of a TLV: "Type %d Length %u (%s)\n"; func names the dispatcher that traces.
#define TLV_TRACE(func, type, len, name) TLV_LINE((func), "Type %d Length %u (%s)\n", int(type), unsigned(len), (name))
