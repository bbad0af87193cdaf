// The analytics client (events and user properties) and the crash reporter's custom keys.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Tolm {

// A name with one value, either a 64-bit integer or a text; the constructor picked by the argument
// decides which, so 5 and "5" stay different kinds.
struct AnalyticsParameter {
    AnalyticsParameter(std::string name_, int64_t value_) : name(std::move(name_)), value(value_) {}
    AnalyticsParameter(std::string name_, std::string value_)
        : name(std::move(name_)), value(std::move(value_)) {}
    // Copies the characters, so the pointer need only last for the call; it must not be null, as
    // std::string cannot be built from that.
    AnalyticsParameter(std::string name_, const char* value_)
        : name(std::move(name_)), value(std::string(value_)) {}
    std::string name;
    std::variant<int64_t, std::string> value;
};

enum class DependencyStatus { Available = 0, UnavailableDisabled, UnavailableMissing, UnavailableOther };

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    // The continuation runs on the main thread.
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> continuation) = 0;
    // A string_view owns nothing: an implementation that queues events must copy the name before
    // returning.
    virtual void LogEvent(std::string_view name) = 0;
    virtual void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) = 0;
    virtual void SetUserProperty(std::string_view name, std::string_view value) = 0;
};

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void SetCustomKey(const std::string& key, const std::string& value) = 0;
};

}  // namespace Tolm
