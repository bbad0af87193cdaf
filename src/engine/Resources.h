// Text resources by name from the assets folder; the one place that reads them, so packaged
// builds can swap the storage underneath.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Tolm {

class Resources {
public:
    static constexpr std::size_t MAX_BYTES = 4 * 1024 * 1024;

    explicit Resources(std::string assetsDir);

    // The text of <assetsDir>/<name>, trying the name as given, then with ".json", then ".txt".
    // nullopt when there is no such resource. A name that could leave the folder (a separator,
    // "..", a leading '.', NUL) is logged and treated as absent, as is a file over MAX_BYTES.
    std::optional<std::string> LoadText(std::string_view name) const;

    bool assetsDirExists() const;
    const std::string& assetsDir() const { return m_AssetsDir; }

    static bool IsValidName(std::string_view name);

private:
    std::string m_AssetsDir;
};

}  // namespace Tolm
