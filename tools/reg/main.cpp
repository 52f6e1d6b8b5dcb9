// tellwick-reg: reads and changes the registry of the prefix ($TELLWICK_PREFIX) from the
// command line, for people and for scripts.

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>

#include "RegCommands.h"

namespace {

// One help text serves the KEY argument of all four subcommands.
constexpr const char* kKeyHelp =
    "HKLM\\path or HKCU\\path (also HKEY_LOCAL_MACHINE\\..., HKEY_CURRENT_USER\\...)";

// Tells an absent positional from one given as empty text: count() counts occurrences, so `query
// KEY ""` yields an empty name (the unnamed value), while `query KEY` yields nullopt and lists the
// key.
std::optional<std::string> Given(const CLI::Option* option, const std::string& text) {
    return option->count() > 0 ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Reads and changes the registry of the Tellwick prefix ($TELLWICK_PREFIX).",
                 "tellwick-reg"};
    app.footer(
        "Exit status: 0 done, 1 the key or value does not exist or the registry refused the "
        "request, 2 bad input.");
    // Exactly one subcommand must be given; none or two is a parse error, which ends in
    // kExitUsage.
    app.require_subcommand(1, 1);
    // These variables are shared by the subcommands because only one runs; type keeps "sz" when
    // --type is omitted.
    std::string key, value, data, type = "sz";

    CLI::App* query = app.add_subcommand(
        "query",
        "With VALUE: print that value's data alone (text as stored, a dword in decimal, "
        "binary as hex pairs). Without: list the key's values as NAME<TAB>TYPE<TAB>DATA "
        "lines, then its subkeys' full names.");
    query->add_option("KEY", key, kKeyHelp)->required();
    CLI::Option* queryValue = query->add_option("VALUE", value, "value name");

    CLI::App* add = app.add_subcommand(
        "add", "Store DATA as VALUE in KEY, creating the key and any missing keys above it.");
    add->add_option("KEY", key, kKeyHelp)->required();
    add->add_option("VALUE", value, "value name (\"\" for the unnamed value)")->required();
    add->add_option("DATA", data, "text; a dword as 0..4294967295 or 0x..; binary as hex pairs")
        ->required();
    add->add_option("--type", type, "sz (default), dword or binary")
        ->check(CLI::IsMember({"sz", "dword", "binary"}));

    CLI::App* del = app.add_subcommand(
        "delete", "With VALUE: delete that value. Without: delete KEY with all its subkeys.");
    del->add_option("KEY", key, kKeyHelp)->required();
    CLI::Option* deleteValue = del->add_option("VALUE", value, "value name");

    CLI::App* exp = app.add_subcommand(
        "export",
        "Print KEY and everything below it as REGEDIT4 text; without KEY, both root "
        "keys whole.");
    CLI::Option* exportKey = exp->add_option("KEY", key, kKeyHelp);

    // A first argument that is neither an option nor a subcommand name, such as `tellwick-reg
    // list`, gets this message and kExitUsage before CLI11 parses anything.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* sub : app.get_subcommands({})) known |= sub->get_name() == argv[1];
        if (!known) {
            std::cerr << "tellwick-reg: unknown command \"" << argv[1]
                      << "\": use query, add, delete or export (see tellwick-reg --help)\n";
            return regtool::kExitUsage;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A ParseError with exit code 0 is a help request; app.exit prints the help and returns
        // that code.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help
        std::cerr << "tellwick-reg: " << e.what() << " (see tellwick-reg --help)\n";
        return regtool::kExitUsage;
    }

    try {
        // Only the subcommand that was parsed tests true, so exactly one of these four calls runs.
        if (*query) regtool::Query(key, Given(queryValue, value), std::cout);
        if (*add) regtool::Add(key, value, data, type);
        if (*del) regtool::Delete(key, Given(deleteValue, value));
        if (*exp) regtool::Export(Given(exportKey, key), std::cout);
    } catch (const regtool::ToolError& e) {
        std::cerr << "tellwick-reg: " << e.what() << "\n";
        return e.exitCode();
    }
    // Output goes out before the stream is tested, so a failed write to standard output turns a
    // finished run into kExitMissing.
    std::cout.flush();
    return std::cout ? 0 : regtool::kExitMissing;
}
