/*
 * Forwards typed reads and writes to the running engine's store and holds no state of its own.
 * Booleans have no type there, so they go through the integer calls.
 */
#include "services/PrefsUtils.h"

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Preferences.h"

namespace Tolm {

namespace {
// Looked up on every call, so no reference to an earlier engine's store is held.
Preferences& Store() {
    return Engine::Get().prefs();
}
}  // namespace

TOLM_FRAME_CODE int PrefsUtils::GetInt(std::string_view key, int def) {
    return Store().GetInt(key, def);
}
void PrefsUtils::SetInt(std::string_view key, int value) {
    Store().SetInt(key, value);
}
bool PrefsUtils::GetBool(std::string_view key, bool def) {
    // The default is encoded like a stored value, so an absent key gives `def` back: true becomes
    // 1, which compares equal to 1.
    return Store().GetInt(key, def ? 1 : 0) == 1;
}
void PrefsUtils::SetBool(std::string_view key, bool value) {
    Store().SetInt(key, value ? 1 : 0);
}
float PrefsUtils::GetFloat(std::string_view key, float def) {
    return Store().GetFloat(key, def);
}
void PrefsUtils::SetFloat(std::string_view key, float value) {
    Store().SetFloat(key, value);
}
std::string PrefsUtils::GetString(std::string_view key, std::string_view def) {
    return Store().GetString(key, def);
}
void PrefsUtils::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
}
bool PrefsUtils::HasKey(std::string_view key) {
    return Store().HasKey(key);
}
bool PrefsUtils::Save() {
    return Store().Save();
}
void PrefsUtils::DeleteKey(std::string_view key) {
    Store().DeleteKey(key);
}
void PrefsUtils::DeleteAll() {
    Store().DeleteAll();
}

}  // namespace Tolm
