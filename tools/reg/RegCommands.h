#pragma once
// The commands of tellwick-reg. Each writes its output to out and throws ToolError on failure,
// before anything is changed when the input is at fault.

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace regtool {

// Exit codes: 1 for a key or value that is not there or a registry that refuses the request,
// 2 for bad input.
constexpr int kExitMissing = 1;
constexpr int kExitUsage = 2;

class ToolError : public std::runtime_error {
public:
    ToolError(int exitCode, const std::string& message)
        : std::runtime_error(message), exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

void Query(const std::string& key, const std::optional<std::string>& value, std::ostream& out);
void Add(const std::string& key, const std::string& value, const std::string& data,
         const std::string& type);
void Delete(const std::string& key, const std::optional<std::string>& value);
// REGEDIT4 text of key and everything below it; of both root keys when key is empty.
void Export(const std::optional<std::string>& key, std::ostream& out);

}  // namespace regtool
