// Runs the built tolm binary as a separate process and collects what it printed.
#pragma once
#include <string>
#include <vector>

namespace Tolm::Testing {

struct ProcessResult {
    int exitCode = -1;  // -1: killed by a signal or could not run
    std::string out;
    std::string err;
};

// stdinText is fed to the program's standard input.
ProcessResult RunTolm(const std::vector<std::string>& args, const std::string& stdinText = {});
// The same through an arbitrary shell command line (already quoted).
ProcessResult RunShell(const std::string& commandLine, const std::string& stdinText = {});
std::string ShellQuote(const std::string& text);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// A data folder of a player who has been through the tutorial, unless the folder has a store
// already: the next start goes straight to a game.
void StartPastTheTutorial(const std::string& dataDir);

}  // namespace Tolm::Testing
