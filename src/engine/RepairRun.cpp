// The rebuild run: opening the two files, the header line, the stages in order,
// the steps and progress it tells, and the failures the user sees.
#include <array>
#include <utility>
#include <memory>
#include <new>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "engine/CorvanePdfParser.h"
#include "engine/NewObjects.h"
#include "engine/ObjectCopy.h"
#include "engine/PageTree.h"
#include "engine/ReadBack.h"
#include "engine/SourceCrossReference.h"
#include "engine/SourceSecurity.h"
#include "engine/XrefTrailer.h"
#include "files/StagedFile.h"

namespace mendarix {
namespace {

// How far past where a section begins its own " obj" may lie (a cross-reference stream's).
constexpr std::uint64_t kObjHeaderReach = 32;

std::size_t CountCharacters(const std::string& utf8)
{
    std::size_t count = 0;
    for (unsigned char c : utf8)
        count += (c & 0xC0) != 0x80;
    return count;
}

// The source's header line when it names a known version, else "%PDF-1.4".
void WriteHeader(const BinaryFile& source, BinaryFile& target)
{
    static constexpr std::array<const char*, 9> kKnownVersions = {
        "%PDF-1.1", "%PDF-1.2", "%PDF-1.3", "%PDF-1.4", "%PDF-1.5", "%PDF-1.6", "%PDF-1.7", "%PDF-1.8", "%PDF-1.9"};

    char header[9] = {};
    source.ReadAt(0, header, 8);
    bool known = false;
    for (const char* version : kKnownVersions)
        known = known || std::strcmp(header, version) == 0;
    if (!known)
        std::memcpy(header, "%PDF-1.4", 8);
    header[8] = '\n';
    target.Write(header, 9);
}

}  // namespace

namespace {

constexpr std::pair<RebuildStep, std::string_view> kStepCodes[] = {
    {RebuildStep::Opening, "opening"}, {RebuildStep::Opened, "opened"}, {RebuildStep::Scan, "scan"},
    {RebuildStep::Key, "key"},         {RebuildStep::Tree, "tree"},     {RebuildStep::Table, "table"},
};

}  // namespace

std::string_view StepCode(RebuildStep step)
{
    return kStepCodes[static_cast<std::size_t>(step)].second;
}

std::optional<RebuildStep> StepNamed(std::string_view code)
{
    for (const auto& [step, name] : kStepCodes)
        if (name == code)
            return step;
    return std::nullopt;
}

const char* EncryptionCode(SourceEncryption encryption)
{
    switch (encryption) {
    case SourceEncryption::EmptyPassword:
        return "empty-password";
    case SourceEncryption::PasswordGiven:
        return "password-given";
    case SourceEncryption::PasswordNeeded:
        return "password-needed";
    case SourceEncryption::None:
        break;
    }
    return "none";
}

CCorvanePdfParser::EncryptionEntries CCorvanePdfParser::RebuiltEncryption() const
{
    if (!m_rebuilt)
        return {};
    return {m_rebuilt->EncryptionDictionary(), m_rebuilt->IdEntry()};
}

CCorvanePdfParser::CCorvanePdfParser() = default;
CCorvanePdfParser::~CCorvanePdfParser() = default;

bool CCorvanePdfParser::RepairFile(const std::string& strSource, const std::string& strTarget,
                                   RepairProgress* progress, RebuildFailure& failure)
{
    if (StopRequested(m_stop))
        return false;
    if (progress)
        progress->Step(RebuildStep::Opening);

    BinaryFile source;
    if (!source.OpenForReading(strSource)) {
        if (m_diagnostics)
            m_diagnostics->Add(DiagnosticCode::CannotOpen, 0, 0,
                               "the file cannot be opened: " + BinaryFile::WhyNotReadable(strSource));
        failure = RebuildFailure::CannotOpen;
        return false;
    }
    const std::uint64_t sourceLength = source.Length();
    if (sourceLength >= kMaxSourceLength) {
        failure = RebuildFailure::TooLarge;
        return false;
    }

    // The target is written under a temporary name beside it and takes its own
    // name only once complete: a stop, a full disk or a failure leaves nothing
    // under that name. An existing target (the source itself, or anything else)
    // is never written over.
    struct stat existing {};
    const bool targetFree = ::lstat(strTarget.c_str(), &existing) != 0 && errno == ENOENT;
    StagedFile staged(strTarget);
    BinaryFile target;
    if (!targetFree || !staged.Created() || !target.OpenForWriting(staged.TemporaryPath())) {
        failure = CountCharacters(strTarget) >= 256 ? RebuildFailure::LongName : RebuildFailure::CannotCreate;
        return false;
    }
    const RebuildContext context{source, static_cast<std::uint32_t>(sourceLength), target, m_stop, progress,
                                 m_diagnostics};
    context.ShowStep(RebuildStep::Opened);
    WriteHeader(source, target);

    if (context.StopRequested())
        return false;
    context.ShowStep(RebuildStep::Scan);
    m_marks = ScanTokens(context);

    if (context.StopRequested())
        return false;
    context.ShowStep(RebuildStep::Key);
    const std::optional<StandardSecurity> security = OpenSourceSecurity(context, m_marks, m_password);
    const StandardSecurity* key = security ? &*security : nullptr;
    m_encryption = !m_marks.EncryptEntry()         ? SourceEncryption::None
                   : !key                          ? SourceEncryption::PasswordNeeded
                   : key->OpenedByGivenPassword()  ? SourceEncryption::PasswordGiven
                                                   : SourceEncryption::EmptyPassword;
    if (m_encryption == SourceEncryption::PasswordNeeded && !m_password.empty()) {
        context.Diagnose(DiagnosticCode::WrongPassword, *m_marks.EncryptEntry(), 0,
                         "the password given opens the file neither as its user's nor as its owner's");
        failure = RebuildFailure::WrongPassword;
        return false;
    }
    // Where the source's own table reads and agrees with the file, the copies
    // it names are the objects: a sound file keeps what its readers show.
    // Objects after its last section are an update whose table was lost: the
    // byte rules, which keep the last copy, tell that file better.
    const SourceCrossReference sourceXref = ReadSourceCrossReference(source);
    const bool objectsAfterTable = !m_marks.m_lstObjMarks.empty() &&
                                   m_marks.m_lstObjMarks.back() > sourceXref.lastSectionAt + kObjHeaderReach;
    SourceIndex index =
        CopyObjects(context, m_marks, key, sourceXref.Agrees() && !objectsAfterTable ? &sourceXref : nullptr);
    m_skippedObjectStreams = index.skippedObjectStreams;

    if (context.StopRequested())
        return false;
    context.ShowStep(RebuildStep::Tree);
    TreePlan plan;
    try {
        plan = PlanPageTree(context, index);
        WritePageTree(context, plan, index.copies);
        if (plan.complete)
            WriteCatalog(context, index.catalog, key, plan, index.copies);
    } catch (const FileException&) {
        throw;   // a write that failed is the caller's to report, never a rebuild
    } catch (const std::bad_alloc&) {
        throw;   // so is memory that ran out: the caller names it
    } catch (const std::exception& error) {
        // Without its page tree and catalog the file is no PDF: nothing is kept.
        context.Diagnose(DiagnosticCode::PageTreeFailed, 0, 0, std::string("page tree not written: ") + error.what());
        return false;
    }

    bool pageless = index.pages.empty();
    if (pageless) {
        context.Diagnose(DiagnosticCode::NoPages, 0, 0, "no page object survived");
        failure = RebuildFailure::NoData;
        if (!m_keepPageless)
            return false;
    }

    context.ShowStep(RebuildStep::Table);
    const XrefTable xref = WriteXref(context, index.copies);
    RebuiltIndex written = WriteTrailer(context, m_marks, index, plan.catalog, xref, index.copies);

    target.Close();
    source.Close();
    if (context.StopRequested())
        return false;
    // Read back as a reader first meets it, by its own table and trailer: a
    // rebuild no reader opens, one whose table does not say where the writer
    // put its objects, or one whose tree reaches no page, is no repair. The
    // salvage then works from the writer's own index.
    auto rebuilt = std::make_shared<RebuiltFile>();
    ReadBackResult read =
        rebuilt->Open(staged.TemporaryPath(), m_password) ? ReadBack(*rebuilt) : ReadBackResult{false, 0, "no table and trailer", {}};
    if (read.opens && !rebuilt->Index().SameLayout(written))
        read = {false, 0, "its table does not say where its objects were written", {}};
    if (!read.opens) {
        context.Diagnose(DiagnosticCode::RebuildUnreadable, 0, 0, "the rebuilt file does not open: " + read.problem);
        failure = RebuildFailure::DoesNotOpen;
        return false;
    }
    m_pagesFound = read.pages;
    if (read.pages == 0 && !pageless) {
        context.Diagnose(DiagnosticCode::NoPages, 0, 0, "the rebuilt file's page tree reaches no page");
        failure = RebuildFailure::NoData;
        pageless = true;
    }
    const bool published = !pageless;
    if (pageless && !m_keepPageless)
        return false;
    if (published && !staged.Commit()) {
        failure = RebuildFailure::CannotCreate;
        return false;
    }
    rebuilt->KeepWrittenIndex(std::move(written));
    rebuilt->KeepTreeDictionaries(std::move(read.treeDictionaries));
    rebuilt->KeepToldPlainStreams(std::move(index.plainStreams));
    rebuilt->KeepToldReferences(std::move(index.referenced));
    // A pageless file is kept open only: its temporary name goes with staged.
    m_rebuilt = std::move(rebuilt);
    return published;
}

}  // namespace mendarix
