/*
 * Starts programs through the shell with their standard streams redirected to files, then hands
 * back exit code and output. RunTolm quotes the binary and each argument and passes the line to
 * RunShell, which relies on the file helpers for input and output. StartPastTheTutorial has to be
 * called before the run whose start it should affect.
 */
#include "app/RunTolm.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/EngineFixture.h"

namespace Tolm::Testing {

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    // A quote cannot be escaped inside single quotes, so it closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

void StartPastTheTutorial(const std::string& dataDir) {
    const std::string prefs = dataDir + "/prefs.json";
    if (std::filesystem::exists(prefs)) return;
    std::filesystem::create_directories(dataDir);
    WriteFile(prefs, R"({"version":1,"int":{"prefs_shown_tutorial":1},"float":{},"string":{}})");
}

ProcessResult RunShell(const std::string& commandLine, const std::string& stdinText) {
    TempDir io;
    const std::string in = io.path() + "/in", out = io.path() + "/out", err = io.path() + "/err";
    WriteFile(in, stdinText);
    // The redirections go at the end, so in a pipeline or list they apply to its last command
    // only.
    const std::string full =
        commandLine + " <" + ShellQuote(in) + " >" + ShellQuote(out) + " 2>" + ShellQuote(err);
    const int status = std::system(full.c_str());
    ProcessResult result;
    result.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

ProcessResult RunTolm(const std::vector<std::string>& args, const std::string& stdinText) {
    std::string command = ShellQuote(TOLM_BINARY);
    for (const auto& arg : args) command += " " + ShellQuote(arg);
    return RunShell(command, stdinText);
}

}  // namespace Tolm::Testing
