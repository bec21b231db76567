#include <gtest/gtest.h>

#include "engine/CorvanePdfParser.h"
#include "engine/DictionaryEntries.h"
#include "engine/ByteText.h"
#include "engine/PdfSyntax.h"

namespace mendarix {
namespace {

TEST(PdfSyntax, ValuesEndWherePdfSaysTheyEnd)
{
    struct Case {
        std::string text;
        std::optional<std::size_t> end;
    } cases[] = {
        {"12 0 R /Next", 6},                      // a reference is one value
        {"12 0 /Next", 2},                        // a number without "R" is not
        {"/Name#20x/Other", 9},                   // a name ends at the next delimiter
        {"(a (nested) \\) string) tail", 22},      // escapes and nested parentheses
        {"<0A 1b> tail", 7},
        {"[1 [2] <</A (x>>)>>] tail", 20},        // ">>" inside a string closes nothing
        {"<< /A 1 % a comment >>\n /B 2 >> tail", 31},   // a comment hides a ">>"
        {"[500 500 278 /Name 12 0 R 0 0 500] tail", 34},   // numbers, names and references only
        {"[1 (a]) 2] tail", 10},                  // a "]" in a string closes nothing
        {"[1 % ]\n 2] tail", 10},                 // nor one in a comment
        {"[1 2 ) 3] tail", std::nullopt},         // a delimiter no value begins with
        {"(a long string \\) that runs (past sixteen) bytes) tail", 49},
        {"[1 2", std::nullopt},                   // never closes
        {"(open", std::nullopt},
    };
    for (const Case& c : cases) {
        const PdfSyntax syntax(c.text);
        EXPECT_EQ(syntax.ValueEnd(0), c.end) << c.text;
    }
}

TEST(PdfSyntax, TheReferencesAnObjectMakesBeforeItsStream)
{
    struct Case {
        const char* text;
        std::vector<std::uint64_t> numbers;
    } cases[] = {
        {"<< /Contents 15 0 R /Kids [4 0 R 18 0 R\n] >>", {15, 4, 18}},
        {"<</A 5 0 R>>", {5}},
        {"<< /A (19 0 R) /B 3 0 R >>", {3}},                  // a string names nothing
        {"<< /A <3f> /B 2 0 R % 40 0 R\n>>", {2}},            // nor do hex strings and comments
        {"<< /N 7 /R 8 >>", {}},                               // a name "/R" is no reference
        {"<< /Length 5 >>\nstream\n9 0 R", {}},               // stream data holds none
        {"<< /A 12 0 R /B (unclosed 30 0 R", {12}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint64_t> numbers;
        ForEachReference(c.text, [&numbers](std::uint64_t number) { numbers.push_back(number); });
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
}

// The rebuild reads an object's number, generation and parent by byte rules,
// which part from PDF syntax where damaged files put breaks and junk.
TEST(ByteText, TheRebuildsByteRulesAndWherePdfSyntaxReadsOtherwise)
{
    struct Case {
        const char* text;
        std::uint32_t parent;            // by the byte rule
        const char* parentBySyntax;      // the /Parent value PDF syntax reads; null: none
    } cases[] = {
        {"<< /Parent 4 0 R >>", 4, "4 0 R"},
        {"<< /Parent 12\n0 R >>", 12, "12\n0 R"},
        {"<< /Parent\n4 0 R >>", 0, "4 0 R"},        // the first blank comes after the 4
        {"<< /Parent  4 0 R >>", 0, "4 0 R"},         // two blanks: nothing between them
        {"<< /ParentOf 5 0 R >>", 5, nullptr},        // another key, to PDF syntax
        {"<< /Title (/Parent 9 0 R) >>", 9, nullptr},  // inside a string, to PDF syntax
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadParentNumber(c.text), c.parent) << c.text;
        const std::string object = std::string("1 0 obj\n") + c.text;
        const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(object);
        const DictionaryEntry* parent = FindEntry(entries, "/Parent");
        EXPECT_EQ(parent ? std::string(parent->value) : std::string(), c.parentBySyntax ? c.parentBySyntax : "") << c.text;
    }
    EXPECT_EQ(ReadObjectNumber("12 0 obj"), 12u);
    EXPECT_EQ(ReadObjectNumber("12x 0 obj"), 12u) << "the digits a damaged header begins with";
    EXPECT_EQ(ReadObjectNumber("-3 0 obj"), 4294967293u) << "a sign is read: out of range, so never copied";
    EXPECT_EQ(ReadObjectNumber(" 12 0 obj"), 0u) << "a leading blank: nothing before it";
    // The number is taken only from a header that reads as "N G obj" by PDF
    // syntax: a flipped byte ("5\"1 0 obj", once "521 0 obj") gives none.
    for (const auto& [header, reads] : std::vector<std::pair<const char*, bool>>{
             {"12 0 obj", true}, {"12 0 obj<<", true}, {"% note\n12\r0 obj", true}, {"12x 0 obj", false},
             {"5\"1 0 obj", false}, {"15 8 0 obj", false}, {"12 0 objx", false}, {"-3 0 obj", false}})
        EXPECT_EQ(ReadsAsObjectHeader(header), reads) << header;
    EXPECT_EQ(GenerationBefore("4 1"), 1u);
    EXPECT_EQ(GenerationBefore("4 70000"), 65535u);
    EXPECT_EQ(GenerationBefore("4 x"), 0u);
}

// Where an object's header begins, walking back from its " obj" mark; the
// header ends just before the mark.
TEST(ByteText, TheHeaderWalkAndWherePdfSyntaxReadsOtherwise)
{
    struct Case {
        const char* before;   // the bytes up to the mark's blank
        const char* header;   // by the byte rule; null: none found
        std::uint32_t number; // the object's number by the byte rule
    } cases[] = {
        {">>\nendobj\n12 0 ", "12 0", 12},
        {"endobj\r\n12 0 ", "12 0", 12},          // CR LF: the start is after both
        {"\nendobj 12 0 ", "endobj 12 0", 0},     // PDF syntax reads object 12; here a fragment
        {"\nx 12\n0 ", "0", 0},                  // PDF syntax reads "12 0 obj"
        {"\nx a 12 0 ", " 12 0", 0},              // two bytes after the third blank: PDF syntax reads 12
        {"12 0 ", nullptr, 0},                    // no break before it within reach
        {"\n ", nullptr, 0},                      // an empty header
    };
    for (const Case& c : cases) {
        const std::string_view before(c.before);
        const std::optional<std::size_t> start = HeaderStartBefore(before);
        ASSERT_EQ(start.has_value(), c.header != nullptr) << c.before;
        if (!start)
            continue;
        const std::string_view header = before.substr(*start, before.size() - 1 - *start);
        EXPECT_EQ(header, c.header) << c.before;
        EXPECT_EQ(ReadObjectNumber(std::string(header) + " obj"), c.number) << c.before;
    }
}

// The trailer's /ID and /Encrypt entries pass into the rebuild as their bytes
// stand, cut by byte rules; where a rule would cut a value short, as PDF
// syntax delimits it.
TEST(ByteText, TrailerEntriesAndWherePdfSyntaxReadsOtherwise)
{
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string entry;
    } ids[] = {
        {"/ID [<ab><cd>]\n/Size 9", "/ID [<ab><cd>]"},
        {"/ID[<ab> <cd> ] >>", "/ID[<ab> <cd> ]"},
        {"/ID [(x]y)<cd>] >>", "/ID [(x]y)<cd>]"},          // the rule stops inside the string
        {"/ID [(x\0y)<cd>] >>"s, "/ID [(x\0y)<cd>]"s},      // so does a NUL, which ends text
        {"/ID [<ab>", ""},                                   // never closed
    }, encrypts[] = {
        {"/Encrypt 5 0 R\r\n/Size 9", "/Encrypt 5 0 R"},
        {"/Encrypt 5 0 R >>", "/Encrypt 5 0 R "},            // by the rule, the blank before ">>" too
        {"/Encrypt 5 0 R/ID [<ab>]", "/Encrypt 5 0 R"},
        {"/Encrypt 5\n0 R >>", "/Encrypt 5\n0 R"},          // the rule stops at the line break
        {"/Encrypt << /Filter /Standard /V 1 >>\n/Size 9", "/Encrypt << /Filter /Standard /V 1 >>"},
        {"/Encrypt << /Filter /Standard", ""},               // an inline dictionary never closed
        {"/Encrypt >>", ""},                                 // no value
    };
    for (const Case& c : ids)
        EXPECT_EQ(TrailerIdEntry(c.text), c.entry) << c.text;
    for (const Case& c : encrypts)
        EXPECT_EQ(TrailerEncryptEntry(c.text), c.entry) << c.text;
}

TEST(PdfSyntax, AnObjectFromAStreamIsExactlyOneCleanValue)
{
    struct Case {
        std::string text;
        bool wellFormed;
    } cases[] = {
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] >>", true},
        {"  612  ", true},
        {"3 0 R", true},
        {"(a string with \xe9 in it)", true},   // any byte inside a string
        {"<< /Type /Page >> 0 0 300 7ge 5", false},   // what damaged data left after it
        {"<< /Type /Pa\x8dge >>", false},
        {"<< /Type /Page", false},
        {"<4G>", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWellFormedObject(c.text), c.wellFormed) << c.text;
}

TEST(ClassifyBytes, ObjectsFromStreamsAreTakenByTheRulesOfPlainOnes)
{
    struct Case {
        std::string bytes;
        bool catalog, page, node;
    } cases[] = {
        {"<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>", true, false, false},   // the catalog first
        {"<< /Type /Page /Parent 2 0 R >>", false, true, false},
        {"<< /Type /Pages /Kids [3 0 R] >>", false, false, true},
        {"<< /PageLayout /OneColumn >>", false, true, false},   // "/PageLayout" holds "/Page", as in the scan
        {"<< /Font 5 0 R >>", false, false, false},
    };
    for (const Case& c : cases) {
        const ObjectClass kind = ClassifyBytes(c.bytes);
        EXPECT_EQ(kind.catalog, c.catalog) << c.bytes;
        EXPECT_EQ(kind.page, c.page) << c.bytes;
        EXPECT_EQ(kind.node, c.node) << c.bytes;
    }
}

}  // namespace
}  // namespace mendarix
