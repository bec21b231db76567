#pragma once

#include <string>

#include "engine/Diagnostics.h"
#include "base/StopToken.h"

namespace mendarix {

class RebuiltFile;

// What a reader meets in every object that the rebuild copied as it stands:
// a value that reads (a dictionary of name keys, closed), and for a stream a
// /Length that ends at "endstream" and data that its filters undo cleanly
// (Flate, LZW, ASCIIHex, ASCII85; a Flate stream whole, to its checksum). Each object
// that does not hold is said (object-damaged): a file readers must repair
// is damaged, whether or not anything of it is lost. An encrypted file's
// streams are read decrypted when the empty password (or the one the file
// was opened with) opens it, else not
// decoded. Decoding is bounded by one budget for the whole file; past it,
// what is left is not looked into.
void AuditObjects(const RebuiltFile& file, const StopToken* stop, Diagnostics& diagnostics);
// The same of the rebuilt file at path, opened with password; nothing when it does not open.
void AuditObjects(const std::string& rebuiltPath, const StopToken* stop, Diagnostics& diagnostics,
                  const std::string& password = std::string());

}  // namespace mendarix
