// The run archive (.zva): a run's timeline (simulation/timeline.h) in a file
// of our own, written through the one whole-file writer
// (project/output_file.h) and read back whole or not at all. Pure functions
// over bytes plus the two file operations; any thread, no shared state.
//   std::string why = SaveRunArchive(path, CopyRunTimeline());
//   RunTimeline t; ArchiveRead r = LoadRunArchive(path, &t);  // t unchanged unless r.Fault == None
//
// Layout, version 1. Every integer is little-endian. A value is the 80 bits
// of an x87 extended long double, 10 bytes: the 64-bit significand (integer
// bit included) as bytes 0..7, least significant first, then the sign (bit
// 15) and the biased exponent (bits 0..14) as bytes 8..9. A state is 20
// values: X1 Y1 Z1 VX1 VY1 VZ1 X2 Y2 Z2 VX2 VY2 VZ2 K1 K2 dt ElapsedTime
// M1 M2 RO1 RO2 (200 bytes). CRC-32 is the one of zip and PNG (reflected
// polynomial 0xEDB88320, start and final xor 0xFFFFFFFF).
//
//   header, 16 bytes
//     0   8  magic 89 'Z' 'V' 'A' 0D 0A 1A 0A
//     8   4  version (1)
//     12  4  CRC-32 of bytes 0..11
//   then five blocks in this order, each
//     0   4  tag, four ASCII letters
//     4   8  payload length n
//     12  4  CRC-32 of bytes 0..11 of the block
//     16  n  payload
//     16+n 4 CRC-32 of the payload
//   "STRT" the run's start, 240 bytes:
//     u64 first step, u64 last step (the steps made), u64 first keyframe
//     spacing (0: none), u64 spacing now, u32 keyframe capacity, u32 event
//     capacity, state at the first step
//   "KEYS" the keyframes after the start: u64 count, then count times
//     u64 step, state (208 bytes each), steps rising
//   "EVTS" the events: u64 count, then count times u64 step, u8 kind
//     (1 impulse, 2 reset, 3 clock, 4 edit, 5 burn), state after the change
//     (209 bytes each), in the order they took effect
//   "END!" empty; nothing may follow it
//
// The magic catches a file of another kind and one mangled by a text-mode
// copy (CR LF, Ctrl-Z); the head's own checksum catches a damaged length
// before it is used, so a damaged byte anywhere reads as damage and a cut
// file as truncated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "simulation/timeline.h"

inline constexpr std::uint32_t kRunArchiveVersion = 1;
// No run archive is larger (a timeline's memory bound, and a value takes
// less room in the file than in memory); a larger file is not one.
inline constexpr std::size_t kMaxRunArchiveBytes = KeyframePolicy::kMaxMemoryBytes;

enum class ArchiveFault {
    None,       // read
    System,     // the file could not be opened or read (the system's reason)
    Foreign,    // not a run archive at all
    Version,    // a run archive of a version this program does not read
    Truncated,  // a run archive cut short
    Damaged,    // a run archive whose bytes changed (or a writer's fault)
};

struct ArchiveRead {
    ArchiveFault Fault = ArchiveFault::None;
    std::string Reason;  // for a message: "damaged: the checksum of the keyframes block does not match"
    std::string Block;   // where: "header", "start", "keyframes", "events", "end"; "" for the whole file
};

// The archive's bytes for a timeline that is not Empty().
std::string EncodeRunArchive(const RunTimeline& timeline);
// Reads bytes into *into; *into is touched only when the result is None.
ArchiveRead DecodeRunArchive(std::string_view bytes, RunTimeline* into);

// Writes the archive as the whole new content of path. "" or the reason
// (the old file is then as it was).
std::string SaveRunArchive(const std::string& path, const RunTimeline& timeline);
// Reads the file; as DecodeRunArchive, and System with the system's reason
// when it cannot be read. A FIFO without a writer never hangs the caller.
ArchiveRead LoadRunArchive(const std::string& path, RunTimeline* into);

// CRC-32 of bytes, continuing from crc (0 to begin).
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);
