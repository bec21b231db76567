// Fuzz target: the lexer's value reader and the readers on it (dictionary
// entries, references, an object's header and generation, well-formedness).
#include <cstdint>
#include <string_view>

#include "engine/DictionaryEntries.h"
#include "engine/PdfSyntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const mendarix::PdfSyntax syntax(text);
    // Every value from the start, as a reader walking an object would.
    for (std::size_t at = syntax.SkipSpace(0); at < text.size(); at = syntax.SkipSpace(at)) {
        const auto end = syntax.ValueEnd(at, (size & 1) != 0);
        if (text.compare(at, 2, "<<") == 0)
            syntax.DictionaryEnd(at + 2);
        at = end && *end > at ? *end : at + 1;
    }
    std::size_t dictionaryEnd = 0;
    mendarix::ReadDictionaryEntries(text, &dictionaryEnd);
    mendarix::ReadInheritedEntries(text);
    mendarix::ForEachReference(text, [](std::uint64_t) {});
    mendarix::HeaderGeneration(text);
    mendarix::IsWellFormedObject(text);
    return 0;
}
