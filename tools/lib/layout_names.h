// Names of the header words, the predefined global words and blocks and the
// process record words, for the assembler and the disassembler. The values
// come from the run-time's chief header, so the tools cannot disagree with
// the run-time about the layout.
#pragma once

#include "core/core.h"

namespace masm {

struct NamedWord {
  const char *name;
  int value;
};

#define MASM_NAMED(ns, n) NamedWord{#n, ns::n}

// Header words by name (words 4 and 7 are reserved and have none).
inline constexpr NamedWord header_names[] = {
    MASM_NAMED(hdr, image_flags),   MASM_NAMED(hdr, entry_ip),     MASM_NAMED(hdr, iloc),
    MASM_NAMED(hdr, process_limit), MASM_NAMED(hdr, iloc_priv_len), MASM_NAMED(hdr, iloc_pub_len),
    MASM_NAMED(hdr, imem),          MASM_NAMED(hdr, body_len),
};

// Predefined global words and blocks, in address order.
inline constexpr NamedWord global_names[] = {
    MASM_NAMED(gw, mouse),        MASM_NAMED(gw, scroll),          MASM_NAMED(gw, m7),
    MASM_NAMED(gw, joy),          MASM_NAMED(gw, setup),           MASM_NAMED(gw, net),
    MASM_NAMED(gw, m8),           MASM_NAMED(gw, dirinfo),         MASM_NAMED(gw, fileinfo),
    MASM_NAMED(gw, video_modes),  MASM_NAMED(gw, timers),          MASM_NAMED(gw, text_z),
    MASM_NAMED(gw, fading),       MASM_NAMED(gw, shift_state),     MASM_NAMED(gw, ascii),
    MASM_NAMED(gw, scan_code),    MASM_NAMED(gw, joy_active),      MASM_NAMED(gw, restore_type),
    MASM_NAMED(gw, dump_type),    MASM_NAMED(gw, max_process_time), MASM_NAMED(gw, fps),
    MASM_NAMED(gw, argc),         MASM_NAMED(gw, argv),            MASM_NAMED(gw, vsync),
    MASM_NAMED(gw, draw_z),       MASM_NAMED(gw, num_video_modes), MASM_NAMED(gw, unit_size),
};

// Words of a process record, in offset order.
inline constexpr NamedWord record_names[] = {
    MASM_NAMED(pr, scan_cursor), MASM_NAMED(pr, process_type), MASM_NAMED(pr, scan_type),
    MASM_NAMED(pr, status),      MASM_NAMED(pr, param_count),  MASM_NAMED(pr, param_next),
    MASM_NAMED(pr, saved_ip),    MASM_NAMED(pr, saved_stack),  MASM_NAMED(pr, executed),
    MASM_NAMED(pr, plane_drawn), MASM_NAMED(pr, m7_depth),     MASM_NAMED(pr, m7_side),
    MASM_NAMED(pr, frame_accum), MASM_NAMED(pr, drawn_box),    MASM_NAMED(pr, call_depth),
    MASM_NAMED(pr, caller),      MASM_NAMED(pr, parent),       MASM_NAMED(pr, child),
    MASM_NAMED(pr, younger),     MASM_NAMED(pr, older),        MASM_NAMED(pr, coord_type),
    MASM_NAMED(pr, x),           MASM_NAMED(pr, y),            MASM_NAMED(pr, z),
    MASM_NAMED(pr, graph),       MASM_NAMED(pr, flags),        MASM_NAMED(pr, size),
    MASM_NAMED(pr, angle),       MASM_NAMED(pr, region_no),    MASM_NAMED(pr, file),
    MASM_NAMED(pr, graph_table), MASM_NAMED(pr, m7_height),    MASM_NAMED(pr, plane_mask),
    MASM_NAMED(pr, resolution),
};

#undef MASM_NAMED

// Words of a record the run-time defines; game locals follow them.
inline constexpr int record_fixed_words = pr::resolution + 1;

}  // namespace masm
