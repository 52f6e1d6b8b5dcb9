#pragma once
// Message boxes, the open and save dialogs and the standard error box, in Qt, each automatable
// through TELLWICK_DIALOG_LOG and TELLWICK_DIALOG_ANSWERS (see automation.h).

#include <string>

class QWidget;

namespace plat {

// MessageBoxA flags and results, with the original's values.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Stands in for MessageBoxA: a modal box with caption, text, icon, buttons and default button
// from type. Returns the IDxxx of the button chosen. Logged as kind "message". Automated answers
// are the button captions "OK", "Cancel", "Yes" and "No"; a line that names no button of the box
// gives the default button, as an exhausted answer file does.
int MessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned type);

// The application's standard error box: errorText followed by ".", the application's display
// name (its title) as caption, the error icon and one OK button.
void ShowStandardError(QWidget* parent, const std::string& errorText);

// The class library's open and save dialogs. Logged as kind "open" or "save" with the title as
// caption, the proposed file name as text, buttons "Open"/"Save" and "Cancel", default "" (the
// cancel answer) and the confirmed full path as answer ("" when cancelled). When automated, the
// answer line is the full path; an empty line or no line left cancels. Filter in the class
// library's form, "Text (*.txt)|*.txt|All (*.*)|*.*"; FilterIndex is 1-based. The last confirmed
// name and filter entry are proposed again at the next Execute.
class FileDialog {
public:
    enum class Kind { Open, Save };
    FileDialog(Kind kind, std::string title, std::string filter, std::string defaultExt);

    // Shows the dialog; true when the user confirmed a name, which FileName() then holds as a
    // full path, with DefaultExt appended when the typed name had no extension.
    bool Execute(QWidget* parent);

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }
    const std::string& Title() const { return title_; }

private:
    Kind kind_;
    std::string title_;
    std::string filter_;
    std::string defaultExt_;
    std::string fileName_;
    int filterIndex_ = 1;
};

// Appends defaultExt to a file name that has no extension ("a" -> "a.txt"; "a.log" stays).
std::string WithDefaultExtension(const std::string& path, const std::string& defaultExt);

}  // namespace plat
