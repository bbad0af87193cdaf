// Desktop stand-ins of the SDKs that only record: analytics, crash keys and notifications go to
// files in the data folder (none when it is empty), in the formats tools read.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Analytics.h"
#include "engine/MainThreadQueue.h"
#include "engine/Notifications.h"

namespace Tolm {

// analytics.jsonl: {"event":"game_over","params":{"play_num":3}} or
// {"user_property":"pr_high_score","value":"120"}, one per line.
class RecordingAnalytics final : public AnalyticsClient {
public:
    RecordingAnalytics(std::string dataDir, MainThreadQueue& mainThread, int completionFrames);
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> continuation) override;
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) override;
    void SetUserProperty(std::string_view name, std::string_view value) override;

    // The lines written so far in this run (the most recent ones in a long run).
    const std::vector<std::string>& lines() const { return m_Lines; }

private:
    void Write(const nlohmann::ordered_json& record);

    std::string m_Path;
    MainThreadQueue& m_MainThread;
    int m_CompletionFrames;
    std::vector<std::string> m_Lines;
    bool m_WriteFailed = false;
};

// crash_keys.json: {"opened_time":"3","losed_time":"1"}, keys in the order first set.
class RecordingCrashReporter final : public CrashReporter {
public:
    explicit RecordingCrashReporter(std::string dataDir);
    void SetCustomKey(const std::string& key, const std::string& value) override;
    const nlohmann::ordered_json& keys() const { return m_Keys; }

private:
    std::string m_Path;
    nlohmann::ordered_json m_Keys = nlohmann::ordered_json::object();
};

// notifications.json: {"channels":[...],"scheduled":[...]}, rewritten on every change.
class RecordingNotifications final : public NotificationScheduler {
public:
    explicit RecordingNotifications(std::string dataDir);
    void RegisterChannel(const NotificationChannel& channel) override;
    void CancelAllDisplayed() override;
    void CancelAllScheduled() override;
    int Send(const LocalNotification& notification, const std::string& channelId) override;
    const nlohmann::ordered_json& document() const { return m_Document; }

private:
    void Write();

    std::string m_Path;
    nlohmann::ordered_json m_Document;
    int m_NextId = 1;
};

}  // namespace Tolm
