// The rebuild's small reads of the source through one window read ahead: the
// bytes are the file's, wherever a read falls against the window.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "TestSupport.h"
#include "files/BinaryFile.h"
#include "files/ReadAhead.h"

namespace mendarix {
namespace {

constexpr std::size_t kWindow = ReadAhead::kWindow;

TEST(ReadAhead, EveryReadGivesTheFilesBytesWhereverItFallsAgainstTheWindow)
{
    // Bytes that tell their offset apart within any read.
    std::string bytes(2 * kWindow + 1000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    test::TempDir dir;
    test::WriteFile(dir / "source.pdf", bytes);
    BinaryFile file;
    ASSERT_TRUE(file.OpenForReading(dir / "source.pdf"));
    ReadAhead reads(file);
    auto expect = [&](std::uint64_t offset, std::size_t count) {
        std::string got(count, '\0');
        got.resize(reads.ReadAt(offset, got.data(), count));
        const std::string wanted = offset < bytes.size() ? bytes.substr(offset, count) : std::string();
        ASSERT_EQ(got, wanted) << "offset " << offset << ", count " << count;
    };
    const std::uint64_t end = bytes.size();
    // In this order: within the window, up to its last byte and one past it,
    // across its end, before its start, one larger than half a window, at and
    // past the file's end (first held in the window, then read again), nothing.
    const std::pair<std::uint64_t, std::size_t> cases[] = {
        {0, 10},           {5, 100},           {kWindow - 10, 10}, {kWindow - 10, 11}, {kWindow - 1000, 2000},
        {100, 50},         {0, kWindow / 2 + 1}, {end - 100, 40},  {end - 50, 100},    {end, 10},
        {end + 100, 10},   {end - 2000, 3000}, {7, 0},
    };
    for (const auto& [offset, count] : cases)
        expect(offset, count);
    // And a long run of reads anywhere, of any size up to more than half a window.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i)
        expect(random() % (end + 10), random() % (kWindow / 2 + 100));
}

}  // namespace
}  // namespace mendarix
