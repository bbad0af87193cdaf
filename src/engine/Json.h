// The one reader for documents from outside (stored texts, resources, remote values, downloads)
// and the tolerant accessors that turn them into plain values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Tolm {

struct JsonLimits {
    std::size_t maxBytes = 1024 * 1024;
    int maxDepth = 64;  // nested arrays and objects; a bare value has depth 0
    // A number too large for a double reads as null (with a log line) instead of failing the
    // whole document: for stores where each entry is checked on its own.
    bool overflowAsNull = false;
};

// nullopt when the text is not one JSON document within the limits. Never throws. Going over
// a limit is logged here (it points at a broken or hostile source); plain syntax errors are
// left to the caller, which knows what the document was, and described in `error` if given.
std::optional<nlohmann::ordered_json> ParseJson(std::string_view text, const JsonLimits& limits = {},
                                                std::string* error = nullptr);

// Compact text; invalid UTF-8 in strings is replaced with U+FFFD. Never throws.
std::string DumpJson(const nlohmann::ordered_json& value, int indent = -1);

// Tolerant reads of one member of an object. A missing member (or a node that is not an object)
// or a null reads as `def`; a member of another kind reads as the type's zero (0, false, "").
// A number becomes an int only when it fits: a fraction is cut toward zero, and a number out of
// the int range (or not finite) reads as 0 with a log line, never as undefined behaviour.
int GetInt(const nlohmann::ordered_json& node, std::string_view key, int def);
int64_t GetInt64(const nlohmann::ordered_json& node, std::string_view key, int64_t def);
float GetFloat(const nlohmann::ordered_json& node, std::string_view key, float def);
bool GetBool(const nlohmann::ordered_json& node, std::string_view key, bool def);
std::string GetString(const nlohmann::ordered_json& node, std::string_view key, std::string_view def);
// An absent or wrong-kind member reads as an empty array / object, so callers can iterate it.
const nlohmann::ordered_json& GetArray(const nlohmann::ordered_json& node, std::string_view key);
const nlohmann::ordered_json& GetObject(const nlohmann::ordered_json& node, std::string_view key);
// The member itself, or nullptr when absent.
const nlohmann::ordered_json* FindMember(const nlohmann::ordered_json& node, std::string_view key);

// The same rules for a value already in hand (an array element): null reads as `def`.
int AsInt(const nlohmann::ordered_json& value, int def = 0);
int64_t AsInt64(const nlohmann::ordered_json& value, int64_t def = 0);
float AsFloat(const nlohmann::ordered_json& value, float def = 0);
bool AsBool(const nlohmann::ordered_json& value, bool def = false);
std::string AsString(const nlohmann::ordered_json& value, std::string_view def = {});

// Whether a double converts to a finite float (it may round to FLT_MAX from just above it).
bool FitsFloat(double value);

}  // namespace Tolm
