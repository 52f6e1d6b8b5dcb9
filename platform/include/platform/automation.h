#pragma once
// The automation channel shared by every box, dialog and automatable form:
//   TELLWICK_DIALOG_LOG=FILE      each one appends one JSON line with kind, caption, text, icon,
//                                 buttons (captions without "&"), default and answer;
//   TELLWICK_DIALOG_ANSWERS=FILE  each one takes the next line of FILE as its answer instead of
//                                 waiting for a person; when the lines run out, it takes its
//                                 default answer (and logs it).
// Toolkit-free: dialogs.cpp and the programs' automatable forms call it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct DialogRecord {
    std::string kind;  // "message", "open", "save" or "form"
    std::string caption;
    std::string text;
    std::string icon;                  // "information", "question", "warning", "error" or ""
    std::vector<std::string> buttons;  // captions without "&"
    std::string defaultAnswer;         // a button caption, or a path, or "" (cancel)
};

// True when TELLWICK_DIALOG_ANSWERS is set: dialogs must not wait for a person.
bool DialogsAutomated();

// The next answer line, or nullopt when the lines have run out (or answers are not automated).
// The read position is kept in the side file FILE + ".pos" under an flock (in the process alone
// when that file cannot be made), so that consecutive and concurrent processes of one test
// consume consecutive lines, each line once. Lines appended to FILE later are read on;
// a FILE rewritten so that it no longer begins with the lines already taken starts again at its
// first line. An answer line ending in CR LF loses the CR.
std::optional<std::string> NextDialogAnswer();

// Appends the record with its answer to TELLWICK_DIALOG_LOG, when set: one line
//   {"kind":"message","caption":"...","text":"...","icon":"error","buttons":["OK","Cancel"],
//    "default":"OK","answer":"Cancel"}
// in this field order. Strings are JSON-escaped (\n, \r, \t, \", \\, \u00XX for the other control
// characters); UTF-8 passes through, a byte that is not valid UTF-8 becomes \ufffd.
void LogDialog(const DialogRecord& record, const std::string& answer);

// The choice of an automated box or form with buttons: takes the next answer line and returns
// the index in record.buttons of the button it names (surrounding blanks, "&" markers and letter
// case ignored). When the lines have run out, or the line names no button, the button whose
// caption is record.defaultAnswer is taken (the first when none matches), and a line that named
// no button is reported on standard error. Logs the record with the caption chosen.
// record.buttons must not be empty.
std::size_t ChooseAutomatedButton(const DialogRecord& record);

// Removes "&" access-key markers from a caption ("&Yes" -> "Yes", "&&" -> "&").
std::string StripAccelerator(const std::string& caption);

}  // namespace plat
