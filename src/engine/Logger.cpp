/*
 * Sends each log line to as many as four places and keeps the crash-report keys for a platform
 * sink. The public log calls meet in Write, which under one mutex copies the line to the current
 * capture, hands it to the redirect and then lets spdlog pass it to the attached sinks. Configure
 * and RedirectStandardError change that sink list under the same mutex. Keys take their own path:
 * they are stored first, and their sink is called only once the mutex is free.
 */
#include "engine/Logger.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace {

constexpr std::size_t kLogFileBytes = 1024 * 1024;
// One backup bounds the disk use at about 2 MiB: the current file and the one rotated out before
// it.
constexpr std::size_t kLogFileBackups = 1;

struct LogState {
    std::mutex mutex;  // guards everything below; sinks lock themselves too
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::sink> fileSink;
    std::shared_ptr<spdlog::sinks::sink> errSink;
    Logger::LineSink redirect;
    Logger::ScopedCapture* capture = nullptr;
    Logger::CustomKeySink keySink;
    std::vector<std::pair<std::string, std::string>> customKeys;  // first-set order, as reports list them

    LogState() {
        auto err = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        err->set_pattern("%^%v%$");
        errSink = err;
        logger = std::make_shared<spdlog::logger>("tolm", std::move(err));
        logger->set_level(spdlog::level::trace);
        logger->flush_on(spdlog::level::trace);  // few lines; a crash must not eat the last ones
    }
};

LogState& State() {
    // Built on the first call, under the language's own thread-safe initialisation, so code that
    // runs before main can already log.
    static LogState state;
    return state;
}

}  // namespace

void Logger::Log(std::string_view text) {
    Write(false, text);
}
void Logger::LogError(std::string_view text) {
    Write(true, text);
}

void Logger::Write(bool error, std::string_view text) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.capture) state.capture->m_Entries.push_back({error, std::string(text)});
    // Runs with the mutex held: a redirect that logs, or calls another Logger function that locks,
    // would deadlock.
    if (state.redirect) state.redirect(error, text);
    try {
        // The text is passed as a message, never as a format string: it may hold braces.
        state.logger->log(spdlog::source_loc{}, error ? spdlog::level::err : spdlog::level::info,
                          spdlog::string_view_t(text.data(), text.size()));
    } catch (...) {
        // A full disk or a closed stderr must not take the game down with it.
    }
}

bool Logger::Configure(const std::string& dataDir) {
    LogState& state = State();
    std::shared_ptr<spdlog::sinks::sink> sink;
    std::string failure;
    if (!dataDir.empty()) {
        const std::string path = (std::filesystem::path(dataDir) / "tolm.log").string();
        try {
            sink =
                std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, kLogFileBytes, kLogFileBackups);
            sink->set_pattern("%v");
        } catch (const std::exception& e) {
            failure = "Logger: cannot open " + path + ": " + e.what();
        }
    }
    {
        std::lock_guard lock(state.mutex);
        auto& sinks = state.logger->sinks();
        if (state.fileSink) std::erase(sinks, state.fileSink);
        // Replaced even when opening failed, so a bad new folder also ends logging to the old
        // file.
        state.fileSink = sink;
        if (sink) sinks.push_back(sink);
    }
    // Has to wait until the lock is released, because LogError takes the same non-recursive mutex.
    if (!failure.empty()) LogError(failure);
    return dataDir.empty() || sink != nullptr;
}

void Logger::RedirectStandardError(LineSink sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    auto& sinks = state.logger->sinks();
    // Erasing first keeps the sink single: two calls in a row with an empty redirect would
    // otherwise attach standard error twice and print each line double.
    std::erase(sinks, state.errSink);
    if (!sink) sinks.insert(sinks.begin(), state.errSink);
    state.redirect = std::move(sink);
}

void Logger::SetCustomKey(std::string key, std::string value) {
    LogState& state = State();
    CustomKeySink sink;
    {
        std::lock_guard lock(state.mutex);
        // A key set again keeps its place and takes the new value: a=1, b=2, a=3 is held as a=3,
        // b=2.
        auto it = std::find_if(state.customKeys.begin(), state.customKeys.end(),
                               [&](const auto& entry) { return entry.first == key; });
        if (it == state.customKeys.end())
            state.customKeys.emplace_back(key, value);
        else
            it->second = value;
        sink = state.keySink;
    }
    // Outside the lock: a sink may log.
    if (sink) sink(key, value);
}

void Logger::SetCustomKeySink(CustomKeySink sink) {
    LogState& state = State();
    std::vector<std::pair<std::string, std::string>> known;
    {
        std::lock_guard lock(state.mutex);
        // Installing the sink and copying the keys form one locked step, so a key set meanwhile by
        // another thread is either in the copy or goes to the new sink through its own call.
        state.keySink = sink;
        known = state.customKeys;
    }
    if (sink)
        for (const auto& [key, value] : known) sink(key, value);
}

void Logger::ClearCustomKeys() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.customKeys.clear();
}

Logger::ScopedCapture::ScopedCapture() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Captures nest as a stack: while an inner one lives, the outer one receives no lines. They
    // must end in reverse order of creation, or the restored pointer could name a capture that is
    // gone.
    m_Previous = state.capture;
    state.capture = this;
}

Logger::ScopedCapture::~ScopedCapture() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.capture = m_Previous;
}

std::vector<Logger::Entry> Logger::ScopedCapture::entries() const {
    std::lock_guard lock(State().mutex);
    return m_Entries;
}

std::vector<std::string> Logger::ScopedCapture::lines() const {
    std::vector<std::string> out;
    // entries() hands back a copy, so moving the texts out leaves the capture's own record intact.
    for (auto& entry : entries()) out.push_back(std::move(entry.text));
    return out;
}

std::vector<std::string> Logger::ScopedCapture::errors() const {
    std::vector<std::string> out;
    for (auto& entry : entries())
        if (entry.error) out.push_back(std::move(entry.text));
    return out;
}

bool Logger::ScopedCapture::Contains(std::string_view part) const {
    for (const auto& entry : entries())
        if (entry.text.find(part) != std::string::npos) return true;
    return false;
}
