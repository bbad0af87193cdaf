// The game's log: info and error lines to standard error and to tolm.log, plus crash-report keys.
#pragma once
#include <charconv>
#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Numbers.h"

class Logger {
public:
    // One text, written exactly as given.
    static void Log(std::string_view text);
    static void LogError(std::string_view text);

    // A list of values written one after another, each followed by one blank: Log("a", 1) -> "a 1 ".
    template <class... Values>
    requires(sizeof...(Values) >= 2) static void Log(const Values&... values) {
        Log(std::string_view(Join(values...)));
    }
    template <class... Values>
    requires(sizeof...(Values) >= 2) static void LogError(const Values&... values) {
        LogError(std::string_view(Join(values...)));
    }
    // A single value that is not text is a one-element list.
    template <class Value>
    requires(!std::convertible_to<const Value&, std::string_view>) static void Log(const Value& value) {
        Log(std::string_view(Join(value)));
    }
    template <class Value>
    requires(!std::convertible_to<const Value&, std::string_view>) static void LogError(const Value& value) {
        LogError(std::string_view(Join(value)));
    }

    // Adds the file sink <dataDir>/tolm.log (appending, rotated at 1 MiB). False when it cannot be
    // opened; standard error keeps working either way. An empty folder closes the file sink.
    static bool Configure(const std::string& dataDir);

    // While set, every line goes here instead of standard error (the file sink is unchanged): the
    // test runner keeps each test's log and shows it only with a failure. Empty: standard error.
    using LineSink = std::function<void(bool error, std::string_view text)>;
    static void RedirectStandardError(LineSink sink);

    // Crash-report keys go to the sink the platform installs; keys set before that are replayed
    // to it when it arrives, so early boot values are not lost.
    using CustomKeySink = std::function<void(const std::string& key, const std::string& value)>;
    static void SetCustomKey(std::string key, std::string value);
    static void SetCustomKeySink(CustomKeySink sink);
    // Forgets every key; for test fixtures that start from a clean process state.
    static void ClearCustomKeys();

    struct Entry {
        bool error = false;
        std::string text;
    };
    // Records every message logged while it lives (from any thread), for tests to assert on.
    class ScopedCapture {
    public:
        ScopedCapture();
        ~ScopedCapture();
        ScopedCapture(const ScopedCapture&) = delete;
        ScopedCapture& operator=(const ScopedCapture&) = delete;

        std::vector<Entry> entries() const;
        std::vector<std::string> lines() const;
        std::vector<std::string> errors() const;
        // Whether some message (info or error) contains `part`.
        bool Contains(std::string_view part) const;

    private:
        friend class Logger;
        ScopedCapture* m_Previous = nullptr;
        std::vector<Entry> m_Entries;  // guarded by the logger's mutex
    };

    template <class... Values>
    static std::string Join(const Values&... values) {
        std::string out;
        (AppendValue(out, values), ...);
        return out;
    }

private:
    static void Write(bool error, std::string_view text);

    template <class Value>
    static void AppendValue(std::string& out, const Value& value) {
        AppendText(out, value);
        out += ' ';
    }

    template <class Value>
    static void AppendText(std::string& out, const Value& value) {
        if constexpr (std::is_same_v<Value, bool>) {
            out += value ? "true" : "false";
        } else if constexpr (std::is_same_v<Value, char>) {
            out += value;
        } else if constexpr (std::convertible_to<const Value&, std::string_view>) {
            out += std::string_view(value);
        } else if constexpr (std::is_enum_v<Value>) {
            AppendText(out, static_cast<std::underlying_type_t<Value>>(value));
        } else if constexpr (std::is_floating_point_v<Value>) {
            // Shortest text that reads back as the same number: 3.75 stays "3.75", 2000 stays "2000".
            out += Tolm::ShortestText(value);
        } else if constexpr (std::is_arithmetic_v<Value>) {
            char buffer[64];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
            out.append(buffer, result.ptr);
        } else {
            static_assert(std::is_arithmetic_v<Value>, "Logger writes texts, numbers, bools and enums");
        }
    }
};
