/*
 * Carries a request to the engine process as command-line arguments and its answers back as JSON
 * lines, with both directions of each format kept side by side. EngineArguments and
 * ParseEngineArguments mirror each other, as do the functions that write lines and
 * ParseEngineLine. A flag, key or code changed in a writer must change in its reader too, since
 * absent keys fall back to defaults without an error. Nothing here keeps state between calls, so
 * each line is read by itself.
 */
#include "enginechild/EngineLines.h"

#include <nlohmann/json.hpp>

#include "base/HexDigits.h"

namespace mendarix {
namespace {

using nlohmann::json;

// The bytes of HexDigits' digits (source bytes carried where JSON takes text
// only); a digit out of pairs or of place ends them.
std::string FromHex(const std::string& hex)
{
    // Lower-case digits only: an 'A' gives -1 and ends the decoding like any other foreign
    // character.
    auto value = [](char c) { return c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= '0' && c <= '9' ? c - '0' : -1; };
    std::string bytes;
    // "2f41" gives the bytes 47 and 65, as 2 * 16 + 15 and 4 * 16 + 1; "2f4" gives only the first.
    for (std::size_t i = 0; i + 1 < hex.size() && value(hex[i]) >= 0 && value(hex[i + 1]) >= 0; i += 2)
        bytes += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
    return bytes;
}

// Diagnostics quote source bytes: whatever is not UTF-8 is carried, not refused.
std::string Dump(const json& value)
{
    // An indent of -1 keeps the value on one line, and line breaks inside strings are escaped, so
    // a message cannot split the line. The default error handler would throw on bytes that are not
    // UTF-8; this one puts U+FFFD in their place.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// The password is not among the arguments: main sets it on the parsed request from
// PasswordFromJob.
std::vector<std::string> EngineArguments(const EngineRequest& request)
{
    std::vector<std::string> arguments;
    if (request.rebuild)
        arguments.push_back("--rebuild");
    if (request.makeSalvage)
        arguments.push_back("--salvage");
    if (request.audit)
        arguments.push_back("--audit");
    // Parsing of flags ends here, so a source path such as "--audit" is still taken as a path.
    arguments.push_back("--");
    arguments.insert(arguments.end(), {request.source, request.target, request.salvage});
    return arguments;
}

std::optional<EngineRequest> ParseEngineArguments(const std::vector<std::string>& arguments)
{
    EngineRequest request;
    // These two are switched on by their flags alone, whatever the request's defaults are.
    request.rebuild = request.makeSalvage = false;
    std::size_t at = 0;
    for (; at < arguments.size() && arguments[at] != "--"; ++at) {
        if (arguments[at] == "--rebuild")
            request.rebuild = true;
        else if (arguments[at] == "--salvage")
            request.makeSalvage = true;
        else if (arguments[at] == "--audit")
            request.audit = true;
        else
            return std::nullopt;
    }
    // The separator and exactly three paths must remain: "--rebuild -- a b c" has at = 1 and five
    // arguments. Without a separator, at equals the size and the request is refused.
    if (arguments.size() != at + 4)
        return std::nullopt;
    request.source = arguments[at + 1];
    request.target = arguments[at + 2];
    request.salvage = arguments[at + 3];
    return request;
}

std::string StepLine(RebuildStep step)
{
    return Dump(json{{"step", StepCode(step)}});
}

std::string PercentLine(int percent)
{
    return Dump(json{{"percent", percent}});
}

std::string SalvageStartedLine()
{
    return Dump(json{{"salvage", "started"}});
}

// The two encryption fields go as hex because Dump would replace their bytes that are not UTF-8;
// diagnostic messages may lose such bytes.
std::string ResultLine(const EngineResult& result)
{
    // Starts as an array so that an empty list is written as [] and not null.
    json diagnostics = json::array();
    for (const Diagnostic& diagnostic : result.diagnostics)
        diagnostics.push_back({{"code", CodeText(diagnostic.code)},
                               {"offset", diagnostic.offset},
                               {"object", diagnostic.object},
                               {"message", diagnostic.message}});
    return Dump(json{{"result",
                      {{"rebuilt", result.rebuilt},
                       {"failure", FailureCode(result.failure)},
                       {"pages", result.pages},
                       {"encryption", EncryptionCode(result.encryption)},
                       {"encryptionDictionary", HexDigits(result.encryptionDictionary)},
                       {"idEntry", HexDigits(result.idEntry)},
                       {"writeErrno", result.writeErrno},
                       {"outOfMemory", result.outOfMemory},
                       {"salvageNotWritten", result.salvageNotWritten},
                       {"salvageWritten", result.salvage.written},
                       {"salvageOverBudget", result.salvage.overBudget},
                       {"substitutes", result.salvage.substitutes},
                       {"madePages", result.salvage.madePages},
                       {"diagnostics", diagnostics}}}});
}

EngineLine ParseEngineLine(const std::string& line)
{
    EngineLine read;
    // With exceptions off, text that is not JSON yields a discarded value, which is no object and
    // so returns an empty line.
    const json value = json::parse(line, nullptr, false);
    if (!value.is_object())
        return read;
    try {
        if (const auto step = value.find("step"); step != value.end() && step->is_string())
            read.step = StepNamed(step->get<std::string>());
        if (const auto percent = value.find("percent"); percent != value.end() && percent->is_number_integer())
            read.percent = percent->get<int>();
        // An absent key gives the default, but value() throws when the key holds another type,
        // which drops the whole line. A step or percent of the wrong type is merely passed over.
        read.salvageStarted = value.value("salvage", std::string()) == "started";
        if (const auto found = value.find("result"); found != value.end() && found->is_object()) {
            const json& fields = *found;
            EngineResult result;
            result.rebuilt = fields.value("rebuilt", false);
            result.failure = FailureNamed(fields.value("failure", std::string()));
            result.pages = fields.value("pages", std::uint64_t{0});
            // A name matching none of these three leaves the result's default encryption in place.
            for (const SourceEncryption encryption :
                 {SourceEncryption::EmptyPassword, SourceEncryption::PasswordGiven, SourceEncryption::PasswordNeeded})
                if (fields.value("encryption", std::string()) == EncryptionCode(encryption))
                    result.encryption = encryption;
            result.encryptionDictionary = FromHex(fields.value("encryptionDictionary", std::string()));
            result.idEntry = FromHex(fields.value("idEntry", std::string()));
            result.writeErrno = fields.value("writeErrno", 0);
            result.outOfMemory = fields.value("outOfMemory", false);
            result.salvageNotWritten = fields.value("salvageNotWritten", false);
            result.salvage.written = fields.value("salvageWritten", false);
            result.salvage.overBudget = fields.value("salvageOverBudget", false);
            result.salvage.substitutes = fields.value("substitutes", std::size_t{0});
            result.salvage.madePages = fields.value("madePages", std::size_t{0});
            if (const auto list = fields.find("diagnostics"); list != fields.end() && list->is_array())
                for (const json& entry : *list)
                    if (const auto code = DiagnosticCodeNamed(entry.value("code", std::string())))
                        result.diagnostics.push_back({*code, entry.value("offset", std::uint64_t{0}),
                                                      entry.value("object", std::uint32_t{0}),
                                                      entry.value("message", std::string())});
            read.result = std::move(result);
        }
    } catch (const json::exception&) {
        return {};   // a field of the wrong type: not a line of ours
    }
    return read;
}

}  // namespace mendarix
