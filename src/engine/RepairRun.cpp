// The rebuild run: opening the two files, the header line, the steps in order,
// the steps and progress it tells, and the failures the user sees.
#include <array>
#include <new>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "engine/CorvanePdfParser.h"
#include "files/StagedFile.h"

namespace mendarix {
namespace {

std::size_t CountCharacters(const std::string& utf8)
{
    std::size_t count = 0;
    for (unsigned char c : utf8)
        count += (c & 0xC0) != 0x80;
    return count;
}

}  // namespace

bool CCorvanePdfParser::RepairFile(const std::string& strSource, const std::string& strTarget,
                                   RepairProgress* progress, std::string& strError)
{
    if (Yield())
        return false;

    m_pProgress = progress;
    ShowStatus("Opening File..");

    if (!m_fileSource.OpenForReading(strSource)) {
        strError = "Unable to open source file";
        return false;
    }
    const std::uint64_t sourceLength = m_fileSource.Length();
    if (sourceLength >= kMaxSourceLength) {
        strError = "Source file is too large (2 GB or more)";
        return false;
    }

    // The target is written under a temporary name beside it and takes its own
    // name only once complete: a stop, a full disk or a failure leaves nothing
    // under that name. An existing target (the source itself, or anything else)
    // is never written over.
    struct stat existing {};
    const bool targetFree = ::lstat(strTarget.c_str(), &existing) != 0 && errno == ENOENT;
    StagedFile staged(strTarget);
    if (!targetFree || !staged.Created() || !m_fileTarget.OpenForWriting(staged.TemporaryPath())) {
        strError = CountCharacters(strTarget) >= 256 ? "Unable to create target file : Long file name"
                                                     : "Unable to create target file";
        return false;
    }
    ShowStatus("Opening File done..");

    m_nSourceLength = static_cast<std::uint32_t>(sourceLength);
    WriteHeader();

    if (Yield())
        return false;
    ShowStatus("Step 1 of 5 ");
    ScanTokens();

    if (Yield())
        return false;
    ShowStatus("Step 2 of 5 ");
    CopyObjects();

    if (Yield())
        return false;
    ShowStatus("Step 3 of 5 ");
    try {
        BuildPageTree();
    } catch (const FileException&) {
        throw;   // a write that failed is the caller's to report, never a rebuild
    } catch (const std::bad_alloc&) {
        throw;   // so is memory that ran out: the caller names it
    } catch (...) {
        // Without its page tree and catalog the file is no PDF: nothing is kept.
        return false;
    }

    if (m_pageTable.empty()) {
        Diagnose("no-pages", 0, 0, "no page object survived");
        strError = "No data found";
        return false;
    }

    ShowStatus("Step 4 of 5 ");
    WriteXref();
    WriteTrailer();

    m_fileTarget.Close();
    m_fileSource.Close();
    if (Yield())
        return false;
    if (!staged.Commit()) {
        strError = "Unable to create target file";
        return false;
    }
    return true;
}

void CCorvanePdfParser::WriteHeader()
{
    static constexpr std::array<const char*, 9> kKnownVersions = {
        "%PDF-1.1", "%PDF-1.2", "%PDF-1.3", "%PDF-1.4", "%PDF-1.5", "%PDF-1.6", "%PDF-1.7", "%PDF-1.8", "%PDF-1.9"};

    char header[9] = {};
    m_fileSource.ReadAt(0, header, 8);
    bool known = false;
    for (const char* version : kKnownVersions)
        known = known || std::strcmp(header, version) == 0;
    if (!known)
        std::memcpy(header, "%PDF-1.4", 8);
    header[8] = '\n';
    m_fileTarget.Write(header, 9);
}

void CCorvanePdfParser::WriteText(const std::string& text)
{
    m_fileTarget.Write(text);
}

void CCorvanePdfParser::ShowStatus(const char* englishText)
{
    if (m_pProgress)
        m_pProgress->Step(englishText);
}

void CCorvanePdfParser::ShowProgress(std::uint64_t index, std::uint64_t total, int& lastShown)
{
    if (index == 0 || total == 0)
        return;
    const int percent = static_cast<int>(index * 100 / total);
    if (percent == lastShown)
        return;
    lastShown = percent;
    if (m_pProgress)
        m_pProgress->Percent(percent);
}

}  // namespace mendarix
