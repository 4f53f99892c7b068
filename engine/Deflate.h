#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Raw DEFLATE (RFC 1951) without a zlib or gzip wrapper, for small texts that must travel
/// compactly (a save code). One block with codes built for the data; any DEFLATE decoder reads it.
std::string Deflate(std::string_view data);

/// Decodes raw DEFLATE of every block type. Nothing when the stream is damaged, ends early,
/// has bytes after its last block, or would decode to more than `maxSize` bytes.
std::optional<std::string> Inflate(std::string_view stream, size_t maxSize);

}  // namespace engine
