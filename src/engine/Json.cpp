#include "engine/Json.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Logger.h"

namespace Tolm {

using nlohmann::ordered_json;

namespace {

// Builds the document while counting depth, so deep input stops the parse at the limit
// instead of growing a tree that would later overflow the stack when copied or compared.
class DepthLimitedBuilder {
public:
    DepthLimitedBuilder(ordered_json& root, int maxDepth) : m_Root(root), m_MaxDepth(maxDepth) {}

    bool null() { return Add(nullptr) != nullptr; }
    bool boolean(bool value) { return Add(value) != nullptr; }
    bool number_integer(ordered_json::number_integer_t value) { return Add(value) != nullptr; }
    bool number_unsigned(ordered_json::number_unsigned_t value) { return Add(value) != nullptr; }
    bool number_float(ordered_json::number_float_t value, const std::string&) {
        return Add(value) != nullptr;
    }
    bool string(std::string& value) { return Add(std::move(value)) != nullptr; }
    bool binary(ordered_json::binary_t& value) {
        return Add(ordered_json::binary(std::move(value))) != nullptr;
    }

    bool start_object(std::size_t) { return Open(ordered_json::object()); }
    bool start_array(std::size_t) { return Open(ordered_json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& key) {
        m_Key = std::move(key);
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::json::exception& e) {
        // 406: a number too large for a double. The caller reads that one value as null.
        if (e.id == 406) {
            m_Overflow = {position - std::min(position, token.size()), token};
        }
        m_Error = "parse error at byte " + std::to_string(position) + ": " + e.what();
        return false;
    }

    bool tooDeep() const { return m_TooDeep; }
    const std::string& error() const { return m_Error; }
    // Where the number that overflowed starts, and its text; an empty text when none did.
    const std::pair<std::size_t, std::string>& overflow() const { return m_Overflow; }

private:
    template <class Value>
    ordered_json* Add(Value&& value) {
        if (m_Stack.empty()) {
            m_Root = std::forward<Value>(value);
            return &m_Root;
        }
        ordered_json& parent = *m_Stack.back();
        if (parent.is_array()) {
            parent.push_back(std::forward<Value>(value));
            return &parent.back();
        }
        // Only the open containers are on the stack, and a container never moves while one of
        // its descendants is open, so these pointers stay valid.
        ordered_json& slot = MemberSlot(parent, m_Indexes.back());
        slot = std::forward<Value>(value);
        return &slot;
    }

    // The member named m_Key (a repeated key names the same member again, so the later value
    // wins). The ordered map finds a key by a linear search; past a few keys an index takes
    // over, so an object of many distinct keys costs linear time, not quadratic.
    ordered_json& MemberSlot(ordered_json& object, std::unordered_map<std::string, std::size_t>& index) {
        auto& members = *object.get_ptr<ordered_json::object_t*>();
        if (index.empty() && members.size() < INDEXED_FROM) return object[m_Key];
        if (index.empty())
            for (std::size_t i = 0; i < members.size(); ++i)
                index.emplace(members.Container::operator[](i).first, i);
        const auto [found, added] = index.emplace(m_Key, members.size());
        if (!added) return members.Container::operator[](found->second).second;
        members.Container::emplace_back(m_Key, nullptr);
        return members.back().second;
    }

    bool Open(ordered_json container) {
        if (static_cast<int>(m_Stack.size()) >= m_MaxDepth) {
            m_TooDeep = true;
            return false;
        }
        m_Stack.push_back(Add(std::move(container)));
        m_Indexes.emplace_back();
        return true;
    }

    bool Close() {
        m_Stack.pop_back();
        m_Indexes.pop_back();
        return true;
    }

    static constexpr std::size_t INDEXED_FROM = 16;

    ordered_json& m_Root;
    int m_MaxDepth;
    std::vector<ordered_json*> m_Stack;
    std::vector<std::unordered_map<std::string, std::size_t>> m_Indexes;  // one per open container
    std::string m_Key;
    std::string m_Error;
    std::pair<std::size_t, std::string> m_Overflow;
    bool m_TooDeep = false;
};

// A document rarely holds more than a few such numbers; past this many it is not worth reading.
constexpr int MAX_OVERFLOWS = 64;

const ordered_json* Member(const ordered_json& node, std::string_view key) {
    if (!node.is_object()) return nullptr;
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
}

template <class Int>
Int NumberToInt(const ordered_json& value, Int def) {
    constexpr Int lo = std::numeric_limits<Int>::min();
    constexpr Int hi = std::numeric_limits<Int>::max();
    if (value.is_null()) return def;
    if (value.is_number_unsigned()) {
        const auto n = value.get<ordered_json::number_unsigned_t>();
        if (n <= static_cast<ordered_json::number_unsigned_t>(hi)) return static_cast<Int>(n);
    } else if (value.is_number_integer()) {
        const auto n = value.get<ordered_json::number_integer_t>();
        if (n >= lo && n <= hi) return static_cast<Int>(n);
    } else if (value.is_number_float()) {
        // Bounds as doubles: -2^(n-1) is exact and 2^(n-1) is the first value past the top.
        const double d = value.get<double>();
        constexpr double top = -static_cast<double>(lo);
        if (std::isfinite(d) && d >= static_cast<double>(lo) && d < top) return static_cast<Int>(d);
    } else {
        return 0;
    }
    Logger::LogError("JSON: number " + DumpJson(value) + " is out of the integer range; read as 0");
    return 0;
}

}  // namespace

std::optional<ordered_json> ParseJson(std::string_view text, const JsonLimits& limits, std::string* error) {
    if (text.size() > limits.maxBytes) {
        Logger::LogError("JSON: document of " + std::to_string(text.size()) + " bytes is over the limit of " +
                         std::to_string(limits.maxBytes) + "; ignored");
        if (error) *error = "document too large";
        return std::nullopt;
    }
    try {
        std::string repaired;
        for (int overflows = 0;; ++overflows) {
            ordered_json root;
            DepthLimitedBuilder builder(root, limits.maxDepth);
            const bool ok = ordered_json::sax_parse(text.begin(), text.end(), &builder);
            if (ok) return root;
            const auto& [at, number] = builder.overflow();
            // The number's text is replaced by a null of the same length and the document read
            // again, so one bad value costs that value, not the whole document.
            if (limits.overflowAsNull && !number.empty() && overflows < MAX_OVERFLOWS && number.size() >= 4 &&
                text.substr(at, number.size()) == number) {
                Logger::LogError("JSON: number " + number.substr(0, 40) + " is out of range; read as null");
                if (repaired.empty()) repaired.assign(text);
                repaired.replace(at, number.size(), "null" + std::string(number.size() - 4, ' '));
                text = repaired;
                continue;
            }
            if (builder.tooDeep()) {
                Logger::LogError("JSON: document nested deeper than " + std::to_string(limits.maxDepth) +
                                 " levels; ignored");
                if (error) *error = "nested too deep";
            } else if (error) {
                *error = builder.error();
            }
            break;
        }
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    return std::nullopt;
}

std::string DumpJson(const ordered_json& value, int indent) {
    try {
        return value.dump(indent, ' ', false, ordered_json::error_handler_t::replace);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("JSON: cannot write document: ") + e.what());
        return "null";
    }
}

bool FitsFloat(double value) {
    // Halfway between FLT_MAX and the next power of two still rounds down to FLT_MAX.
    const double limit = static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
    return std::isfinite(value) && std::fabs(value) < limit;
}

int AsInt(const ordered_json& value, int def) {
    return NumberToInt<int>(value, def);
}
int64_t AsInt64(const ordered_json& value, int64_t def) {
    return NumberToInt<int64_t>(value, def);
}

float AsFloat(const ordered_json& value, float def) {
    if (value.is_null()) return def;
    if (!value.is_number()) return 0.0f;
    const double d = value.get<double>();
    if (FitsFloat(d)) return static_cast<float>(d);
    Logger::LogError("JSON: number " + DumpJson(value) + " is out of the float range; read as 0");
    return 0.0f;
}

bool AsBool(const ordered_json& value, bool def) {
    if (value.is_null()) return def;
    return value.is_boolean() && value.get<bool>();
}

std::string AsString(const ordered_json& value, std::string_view def) {
    if (value.is_null()) return std::string(def);
    return value.is_string() ? value.get_ref<const std::string&>() : std::string();
}

const ordered_json* FindMember(const ordered_json& node, std::string_view key) {
    return Member(node, key);
}

int GetInt(const ordered_json& node, std::string_view key, int def) {
    const ordered_json* value = Member(node, key);
    return value ? AsInt(*value, def) : def;
}

int64_t GetInt64(const ordered_json& node, std::string_view key, int64_t def) {
    const ordered_json* value = Member(node, key);
    return value ? AsInt64(*value, def) : def;
}

float GetFloat(const ordered_json& node, std::string_view key, float def) {
    const ordered_json* value = Member(node, key);
    return value ? AsFloat(*value, def) : def;
}

bool GetBool(const ordered_json& node, std::string_view key, bool def) {
    const ordered_json* value = Member(node, key);
    return value ? AsBool(*value, def) : def;
}

std::string GetString(const ordered_json& node, std::string_view key, std::string_view def) {
    const ordered_json* value = Member(node, key);
    return value ? AsString(*value, def) : std::string(def);
}

const ordered_json& GetArray(const ordered_json& node, std::string_view key) {
    static const ordered_json empty = ordered_json::array();
    const ordered_json* value = Member(node, key);
    return value && value->is_array() ? *value : empty;
}

const ordered_json& GetObject(const ordered_json& node, std::string_view key) {
    static const ordered_json empty = ordered_json::object();
    const ordered_json* value = Member(node, key);
    return value && value->is_object() ? *value : empty;
}

}  // namespace Tolm
