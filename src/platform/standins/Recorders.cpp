/*
 * Turns SDK calls into JSON, kept in memory and mirrored to files. Analytics appends one line per
 * record, while crash keys and notifications hold a whole document and rewrite it through
 * WriteDocument after each change. The in-memory copy is updated even when there is no folder or a
 * write fails, so the accessors work without a disk. Write failures are logged and not reported to
 * the caller.
 */
#include "platform/standins/Recorders.h"

#include <cstdio>

#include "engine/Json.h"
#include "engine/Logger.h"
#include "platform/files/PosixFiles.h"

namespace Tolm {

namespace {

constexpr size_t MAX_KEPT_LINES = 10000;

// An empty folder gives an empty path, which the writers take as "keep in memory only"; without
// this case the name would land in the root folder as "/name".
std::string InFolder(const std::string& dataDir, const char* name) {
    return dataDir.empty() ? std::string() : dataDir + "/" + name;
}

std::string DateTimeText(const LocalDateTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    return buffer;
}

void WriteDocument(const std::string& path, const nlohmann::ordered_json& document) {
    if (path.empty()) return;
    std::string error;
    // A failed write loses nothing for good: the document stays in memory and the next change
    // writes all of it again.
    if (!SystemFiles().WriteAtomically(path, DumpJson(document) + "\n", error)) Logger::LogError(error);
}

}  // namespace

RecordingAnalytics::RecordingAnalytics(std::string dataDir, MainThreadQueue& mainThread, int completionFrames)
    : m_Path(InFolder(dataDir, "analytics.jsonl")),
      m_MainThread(mainThread),
      m_CompletionFrames(completionFrames) {}

void RecordingAnalytics::CheckAndFixDependencies(std::function<void(DependencyStatus)> continuation) {
    // Posted rather than called here, so the caller gets its answer from the queue after the
    // configured frames.
    m_MainThread.Post([continuation = std::move(continuation)] { continuation(DependencyStatus::Available); },
                      m_CompletionFrames);
}

void RecordingAnalytics::LogEvent(std::string_view name) {
    nlohmann::ordered_json record;
    record["event"] = name;
    Write(record);
}

void RecordingAnalytics::LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) {
    nlohmann::ordered_json record;
    record["event"] = name;
    // Created as an empty object first, so an event with an empty parameter list still has
    // "params":{} in its line.
    auto& params = record["params"] = nlohmann::ordered_json::object();
    // The visit stores the value in its own type, so a number stays unquoted; a repeated name
    // keeps the last value.
    for (const auto& p : parameters) std::visit([&](const auto& value) { params[p.name] = value; }, p.value);
    Write(record);
}

void RecordingAnalytics::SetUserProperty(std::string_view name, std::string_view value) {
    nlohmann::ordered_json record;
    record["user_property"] = name;
    record["value"] = value;
    Write(record);
}

void RecordingAnalytics::Write(const nlohmann::ordered_json& record) {
    std::string line = DumpJson(record);
    if (!m_Path.empty()) {
        std::string error;
        if (!SystemFiles().AppendLine(m_Path, line, error)) {
            // One line per failure would flood the log while the disk stays full.
            if (!m_WriteFailed) Logger::LogError("Analytics: " + error);
            m_WriteFailed = true;
        } else {
            // A successful append re-arms the log, so the next run of failures is reported once
            // again.
            m_WriteFailed = false;
        }
    }
    // Dropping half at once makes the costly shift of the vector rare: at 10000 lines the oldest
    // 5000 go, and the push below leaves 5001.
    if (m_Lines.size() >= MAX_KEPT_LINES)
        m_Lines.erase(m_Lines.begin(), m_Lines.begin() + MAX_KEPT_LINES / 2);
    m_Lines.push_back(std::move(line));
}

RecordingCrashReporter::RecordingCrashReporter(std::string dataDir)
    : m_Path(InFolder(dataDir, "crash_keys.json")) {}

void RecordingCrashReporter::SetCustomKey(const std::string& key, const std::string& value) {
    // Setting a key again replaces its value; the file holds the latest one, not a history.
    m_Keys[key] = value;
    WriteDocument(m_Path, m_Keys);
}

RecordingNotifications::RecordingNotifications(std::string dataDir)
    : m_Path(InFolder(dataDir, "notifications.json")) {
    // Both arrays exist from the start, so the first write has both members even if one is empty.
    // Nothing is written until something changes.
    m_Document["channels"] = nlohmann::ordered_json::array();
    m_Document["scheduled"] = nlohmann::ordered_json::array();
}

void RecordingNotifications::RegisterChannel(const NotificationChannel& channel) {
    nlohmann::ordered_json entry;
    entry["id"] = channel.id;
    entry["name"] = channel.name;
    entry["description"] = channel.description;
    entry["importance"] = channel.importance;
    entry["canBypassDnd"] = channel.canBypassDnd;
    entry["canShowBadge"] = channel.canShowBadge;
    entry["enableLights"] = channel.enableLights;
    entry["enableVibration"] = channel.enableVibration;
    entry["lockScreenVisibility"] = channel.lockScreenVisibility;
    auto& channels = m_Document["channels"];
    for (auto& existing : channels) {
        // Registering a known id replaces the whole entry at its old position, so ids stay unique
        // in the list.
        if (existing["id"] == channel.id) {
            existing = entry;
            Write();
            return;
        }
    }
    channels.push_back(std::move(entry));
    Write();
}

// Nothing is ever displayed on the desktop, so there is nothing to take down.
void RecordingNotifications::CancelAllDisplayed() {}

void RecordingNotifications::CancelAllScheduled() {
    // Channels and m_NextId are kept, so ids aren't reused after a cancel.
    m_Document["scheduled"] = nlohmann::ordered_json::array();
    Write();
}

int RecordingNotifications::Send(const LocalNotification& n, const std::string& channelId) {
    nlohmann::ordered_json entry;
    entry["id"] = m_NextId;
    entry["channel"] = channelId;
    entry["title"] = n.title;
    entry["text"] = n.text;
    entry["smallIcon"] = n.smallIcon;
    entry["largeIcon"] = n.largeIcon;
    entry["fireTime"] = DateTimeText(n.fireTime);
    entry["color"] = {n.color[0], n.color[1], n.color[2], n.color[3]};
    entry["group"] = n.group;
    entry["groupSummary"] = n.groupSummary;
    entry["groupAlertBehaviour"] = n.groupAlertBehaviour;
    // Entries stay after their fire time has passed; CancelAllScheduled is what empties the list.
    m_Document["scheduled"].push_back(std::move(entry));
    Write();
    // Returns the id stored in the entry above and then advances it: the first call records and
    // returns 1, the second 2.
    return m_NextId++;
}

void RecordingNotifications::Write() {
    WriteDocument(m_Path, m_Document);
}

}  // namespace Tolm
