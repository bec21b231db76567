#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/RebuildContext.h"
#include "engine/StandardSecurity.h"

namespace mendarix {

// What the object streams of one rebuild took so far.
struct ObjectStreamAccount {
    std::size_t inflatedBytes = 0;   // by all object streams, against one budget
    std::uint32_t skipped = 0;       // unreadable: unknown filter, damaged data, too large
};

// Reads the object stream (/Type /ObjStm) that is the source object [start,
// end) and hands each object in it, by number and bytes, to take, in the order
// of their offsets. security decrypts the stream of an encrypted file (null for
// a plain one).
void ReadObjectStream(const RebuildContext& context, std::uint32_t start, std::uint32_t end,
                      const StandardSecurity* security, ObjectStreamAccount& account,
                      const std::function<void(std::uint32_t number, std::string_view bytes)>& take);

}  // namespace mendarix
