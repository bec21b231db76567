// Encrypted files that keep their objects in object streams: with the empty
// user password the objects are read and written out as plain objects whose
// strings are encrypted for their own numbers, so the rebuild stays encrypted
// as the source was. The encrypted sources are made by qpdf from a plain file
// built here.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestSupport.h"
#include "PdfFixtures.h"
#include "engine/Salvage.h"
#include "engine/StandardSecurity.h"

namespace mendarix {
namespace {

std::string PlainObjectStreamSource()
{
    return test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R /Lang (en-GB) >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 100] "
            "/Resources << /Font << /F1 7 0 R >> >> >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /PieceInfo << /Note << /Private (kept \\(safe\\)) >> >> >>"},
        {4, test::StreamBody("", "BT /F1 24 Tf 20 50 Td (Hello one) Tj ET")},
        {5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"},
        {6, test::StreamBody("", "BT /F1 24 Tf 20 50 Td (Hello two) Tj ET")},
        {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    });
}

// The source above encrypted by qpdf with the empty user password
// ("128 --use-aes=y": qpdf's --encrypt arguments after the passwords).
std::string EncryptedSource(const std::string& encryption)
{
    test::TempDir dir;
    test::WriteFile(dir / "plain.pdf", PlainObjectStreamSource());
    EXPECT_EQ(test::ExitCode("qpdf --allow-weak-crypto --encrypt '' owner " + encryption +
                             " -- --object-streams=generate " + dir / "plain.pdf " + dir / "encrypted.pdf"),
              0)
        << encryption;
    return test::ReadFile(dir / "encrypted.pdf");
}

std::vector<DiagnosticCode> CodesOf(const Diagnostics& diagnostics)
{
    std::vector<DiagnosticCode> codes;
    for (const Diagnostic& diagnostic : diagnostics.Entries())
        codes.push_back(diagnostic.code);
    return codes;
}

TEST(EncryptedObjectStreams, TheEmptyPasswordOpensThemAndTheRebuildStaysEncrypted)
{
    test::TempDir dir;
    test::WriteFile(dir / "plain.pdf", PlainObjectStreamSource());
    for (const std::string encryption : {"40", "128 --use-aes=n", "128 --use-aes=y", "256"}) {
        const std::string encrypted = dir / "encrypted.pdf";
        ASSERT_EQ(test::ExitCode("qpdf --allow-weak-crypto --encrypt '' owner " + encryption +
                                 " -- --object-streams=generate " + dir / "plain.pdf " + encrypted),
                  0)
            << encryption;
        // Junk before the header: no offset of the file is right any more.
        test::EngineRun run("junk before the header\n" + test::ReadFile(encrypted));
        run.DestroyParser();
        ASSERT_TRUE(run.result) << encryption << ": " << run.failure;
        for (const Diagnostic& diagnostic : run.diagnostics.Entries())
            EXPECT_NE(diagnostic.code, DiagnosticCode::EncryptedObjectStream) << encryption;
        EXPECT_NE(test::Output("qpdf --show-encryption " + run.target).find("User password = "), std::string::npos)
            << encryption << ": still encrypted, and the empty password opens it";
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.target), 0) << encryption << test::Output("qpdf --check " + run.target);
        EXPECT_EQ(test::Output("pdftotext -q " + run.target + " -"), "Hello one\n\n\fHello two\n\n\f") << encryption;
        const std::string decrypted = test::Output("qpdf --qdf --object-streams=disable --decrypt " + run.target + " -");
        EXPECT_NE(decrypted.find("/Lang (en-GB)"), std::string::npos) << encryption << ": the catalog's string";
        EXPECT_NE(decrypted.find("/Private (kept \\(safe\\))"), std::string::npos) << encryption << ": a page's string";
    }
}

TEST(EncryptedObjectStreams, WithoutTheEmptyPasswordTheirObjectsAreNotRead)
{
    test::TempDir dir;
    test::WriteFile(dir / "plain.pdf", PlainObjectStreamSource());
    ASSERT_EQ(test::ExitCode("qpdf --encrypt secret owner 256 -- --object-streams=generate " + dir / "plain.pdf " +
                             dir / "encrypted.pdf"),
              0);
    test::EngineRun run(test::ReadFile(dir / "encrypted.pdf"));
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.failure, RebuildFailure::NoData);
    ASSERT_FALSE(run.diagnostics.Entries().empty());
    EXPECT_EQ(run.diagnostics.Entries().front().code, DiagnosticCode::EncryptedObjectStream);
}

// A damaged file whose user password is "sesame" and owner password "keeper",
// of every revision: either password opens it, its objects in object streams
// are read, the rebuild and its salvage stay encrypted as the source was and
// open with the same passwords. A wrong password writes nothing and says so.
TEST(EncryptedObjectStreams, AGivenPasswordOpensEveryRevisionAsUserOrOwner)
{
    test::TempDir dir;
    // The second page names an image, which the damage below takes: the
    // salvage puts a substitute in its place.
    test::WriteFile(dir / "plain.pdf",
                    test::PdfOfObjects({
                        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 100] "
                            "/Resources << /Font << /F1 7 0 R >> >> >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
                        {4, test::StreamBody("", "BT /F1 24 Tf 20 50 Td (Hello one) Tj ET")},
                        {5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R "
                            "/Resources << /Font << /F1 7 0 R >> /XObject << /Im1 8 0 R >> >> >>"},
                        {6, test::StreamBody("", "BT /F1 24 Tf 20 50 Td (Hello two) Tj ET")},
                        {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                        {8, test::StreamBody("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                                             "/DeviceGray /BitsPerComponent 8",
                                             "\x80")},
                    }));
    for (const std::string encryption : {"40", "128 --use-aes=n", "128 --use-aes=y", "256 --force-R5", "256"}) {
        const std::string encrypted = dir / "encrypted.pdf";
        ASSERT_EQ(test::ExitCode("qpdf --allow-weak-crypto --encrypt sesame keeper " + encryption +
                                 " -- --object-streams=generate " + dir / "plain.pdf " + encrypted),
                  0)
            << encryption;
        // Junk before the header, and the image's object header broken.
        std::string damaged = "junk before the header\n" + test::ReadFile(encrypted);
        const std::size_t image = damaged.rfind(" obj", damaged.find("/Subtype /Image"));
        ASSERT_NE(image, std::string::npos) << encryption;
        damaged[image + 1] = 'x';
        for (const char* password : {"sesame", "keeper"}) {
            const std::string what = encryption + " with " + password;
            test::EngineRun run;
            test::WriteFile(run.source, damaged);
            run.parser->m_password = password;
            run.Run();
            ASSERT_TRUE(run.result) << what << ": " << run.failure;
            EXPECT_EQ(run.parser->Encryption(), SourceEncryption::PasswordGiven) << what;
            for (const Diagnostic& diagnostic : run.diagnostics.Entries())
                EXPECT_NE(diagnostic.code, DiagnosticCode::EncryptedObjectStream) << what;
            const std::string salvage = run.dir / "salvage.pdf";
            Diagnostics said;
            EXPECT_TRUE(WriteSalvage(*run.parser->Rebuilt(), salvage, run.source, nullptr, &said).written) << what;
            run.DestroyParser();
            for (const std::string& made : {run.target, salvage}) {
                EXPECT_NE(test::ExitCode("qpdf --check " + made), 0) << what << ": locked without a password";
                EXPECT_EQ(test::ExitCode("qpdf --check --password=sesame " + made), 0) << what;
                EXPECT_EQ(test::Output("pdftotext -q -upw sesame " + made + " -"), "Hello one\n\n\fHello two\n\n\f")
                    << what;
                EXPECT_EQ(test::Output("pdftotext -q -opw keeper " + made + " -"), "Hello one\n\n\fHello two\n\n\f")
                    << what;
            }
        }
        test::EngineRun locked(damaged);
        EXPECT_EQ(locked.failure, RebuildFailure::NoData) << encryption << ": no password, the pages stay locked";
        test::EngineRun wrong;
        test::WriteFile(wrong.source, damaged);
        wrong.parser->m_password = "Sesame";
        wrong.Run();
        EXPECT_FALSE(wrong.result) << encryption;
        EXPECT_EQ(wrong.failure, RebuildFailure::WrongPassword) << encryption;
        EXPECT_FALSE(test::Exists(wrong.target)) << encryption;
        ASSERT_FALSE(wrong.diagnostics.Entries().empty());
        EXPECT_EQ(wrong.diagnostics.Entries().back().code, DiagnosticCode::WrongPassword) << encryption;
    }
}

// Key lengths no cipher takes, as a hostile file gives them: an RC4 key of 0 to
// 4 bytes (an empty one divided by zero and ended the process), one past 16
// bytes, and an AESV2 filter whose /Length would hand AES-128 a 5-byte key
// (read past its end). Each opens or not as readers would, and nothing it
// decrypts or encrypts reads outside its key.
TEST(EncryptionDictionaries, KeyLengthsNoCipherTakesAreReadAsReadersReadThem)
{
    const std::string o = "<" + std::string(64, 'A') + ">", u = "<" + std::string(64, 'B') + ">";
    const std::string aesFilter = " /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /StdCF";
    for (const std::string& fields : {std::string("/V 2 /R 3 /Length 0"), std::string("/V 2 /R 3 /Length 7"),
                                      std::string("/V 2 /R 3 /Length 39"), std::string("/V 2 /R 3 /Length 4096"),
                                      std::string("/V 4 /R 4 /Length 0") + aesFilter,
                                      std::string("/V 4 /R 4 /Length 40") + aesFilter}) {
        const std::string dictionary = "<< /Filter /Standard " + fields + " /O " + o + " /U " + u + " /P -4 >>";
        // /U matches no key here: the empty password does not open these.
        EXPECT_FALSE(StandardSecurity::Open(dictionary, "0123456789abcdef")) << fields;
    }
}

// A whole RC4 file whose /Length was damaged (a zero, a flipped letter): the
// key lengths its revision allows are tried in turn against the empty password,
// as qpdf tries them, and the rebuild, still encrypted, states the length it opened with.
TEST(EncryptionDictionaries, ADamagedKeyLengthIsFoundAndStated)
{
    const std::string encrypted = EncryptedSource("128 --use-aes=n");
    for (const std::string damage : {"/Length 0  ", "/Wength 128"}) {
        std::string damaged = encrypted;
        const std::size_t length = damaged.find("/Length 128");
        ASSERT_NE(length, std::string::npos);
        damaged.replace(length, 11, damage);
        test::EngineRun run(damaged);
        run.DestroyParser();
        ASSERT_TRUE(run.result) << damage << ": " << run.failure;
        EXPECT_EQ(CodesOf(run.diagnostics), std::vector<DiagnosticCode>{DiagnosticCode::KeyMended}) << damage;
        EXPECT_NE(test::Output("qpdf --show-encryption " + run.target).find("User password = "), std::string::npos)
            << damage << ": still encrypted, and the empty password opens it";
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.target), 0) << damage << test::Output("qpdf --check " + run.target);
        EXPECT_EQ(test::Output("pdftotext -q " + run.target + " -"), "Hello one\n\n\fHello two\n\n\f") << damage;
    }
}

// An AES object stream whose last block's padding was damaged (a byte of
// the block before it flipped, which flips the same byte of the padding): the
// padding is refused as damage, said, and nothing of the garbage is read as objects.
TEST(EncryptedObjectStreams, DamagedAesPaddingIsDamageThatIsSaid)
{
    std::string damaged = EncryptedSource("128 --use-aes=y");
    const std::size_t dictionary = damaged.find("/Type /ObjStm");
    const std::size_t length = std::stoul(damaged.substr(damaged.find("/Length ", dictionary) + 8));
    const std::size_t stream = damaged.find("stream\n", dictionary) + 7;
    const std::size_t end = stream + length;
    ASSERT_GT(length, 48u) << "an IV and at least two blocks";
    damaged[end - 17] = static_cast<char>(damaged[end - 17] ^ 0x20);
    test::EngineRun run(damaged);
    const std::vector<DiagnosticCode> codes = CodesOf(run.diagnostics);
    EXPECT_NE(std::find(codes.begin(), codes.end(), DiagnosticCode::ObjectStreamUnreadable), codes.end());
}

}  // namespace
}  // namespace mendarix
