#pragma once
// DEFLATE (RFC 1951) and its zlib wrapper (RFC 1950): the decoder behind the
// game-files archive and every PNG picture. There is no compressor here.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "base/files.h"

namespace lumen {

inline constexpr std::size_t noInflateLimit = std::numeric_limits<std::size_t>::max();
// DEFLATE cannot turn one input byte into more than this many output bytes:
// the most worth reserving for a stream of known length.
inline constexpr std::size_t maxDeflateExpansion = 1032;

// Decodes a raw DEFLATE stream and appends the bytes to `output`. True once a
// block with the final bit has been decoded completely; any input after it is
// left unread. False on any error; what was appended before it stays.
// Back-references reach only into the bytes this call appended.
// At most `limit` bytes are appended: a stream that would produce more stops
// with exactly `limit` bytes appended and the result false, so a caller that
// knows the size it wants can tell an overlong stream from a broken one.
bool inflateRaw(std::span<const std::uint8_t> input, Bytes& output, std::size_t limit = noInflateLimit);

// A zlib stream: at least 2 header bytes, the low four bits of the first
// being 8 (DEFLATE); the rest goes to inflateRaw. The dictionary flag and the
// trailing Adler-32 are not looked at.
bool zlibInflate(std::span<const std::uint8_t> input, Bytes& output, std::size_t limit = noInflateLimit);

// Room past the wanted bytes that a buffer for zlibInflateInto must have:
// matches are copied eight bytes at a time and may write that far beyond.
inline constexpr std::size_t inflateSlack = 274;

// A zlib stream decoded straight into `size` bytes at `output` (whose buffer
// is inflateSlack bytes longer), for a caller that knows the size it wants.
// True when exactly `size` bytes came out: a stream that goes on past them
// is cut there, one that ends or breaks before them fails.
bool zlibInflateInto(std::span<const std::uint8_t> input, std::uint8_t* output, std::size_t size);

}  // namespace lumen
